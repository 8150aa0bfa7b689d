/*
 * Checks behaviour that breakable pieces of different levels share, using hand-built objects
 * rather than a whole prop. A test puts a PhysicsController_DL3 or PhysicsController_Master on an
 * object, calls a method or registered operation and reads the result straight away. A frame is
 * stepped only where a requested destruction has to be carried out, because until then the object
 * still exists and merely reports the request.
 */
#include <cmath>

#include "destruction/pieces/physics_controller_dl3.h"
#include "destruction/pieces/physics_controller_master.h"
#include "tests/destruction/destruction_fixture.h"

namespace destruction::test {
namespace {

class BreakableBaseTest : public DestructionTest {
 protected:
  // Calls a registered operation, as a delayed call or a script would.
  void call(engine::Component& c, const char* operation) {
    const engine::OperationInfo* op = c.type()->operation(operation);
    // ASSERT_NE returns from this helper only: it keeps a null op from being used, but the calling
    // test runs on with the failure recorded.
    ASSERT_NE(op, nullptr) << operation;
    op->call(c, engine::Value{});
  }
  // Writes a field through its registered name, so the tests also fail if that name is dropped
  // from the registry.
  void set(engine::Component& c, const char* field, const engine::Value& v) {
    const engine::FieldInfo* f = c.type()->field(field);
    ASSERT_NE(f, nullptr) << field;
    f->set(&c, v);
  }
};

struct ImpactCase {
  engine::Vec3 relativeVelocity;
  float otherMass;  // 0: the other side has no rigid body
  float force;
};

// At speed 5 against mass 10 the force is 25 x 10 = 250. Without a body it is the bare speed, 5.
// The velocity (3, 0, 4) has length 5, so mass 2 gives 25 x 2 = 50.
TEST_F(BreakableBaseTest, ImpactForceIsSpeedSquaredTimesTheOtherMassOrPlainSpeed) {
  engine::Object& piece = world.create_object("Piece");
  auto* self = world.add_component<PhysicsController_DL3>(piece);
  const ImpactCase cases[] = {
      {{5.0f, 0.0f, 0.0f}, 10.0f, 250.0f},
      {{0.0f, -5.0f, 0.0f}, 0.0f, 5.0f},
      {{0.0f, 0.0f, 0.0f}, 10.0f, 0.0f},
      {{3.0f, 0.0f, 4.0f}, 2.0f, 50.0f},
  };
  for (const ImpactCase& c : cases) {
    engine::Contact contact;
    contact.relative_velocity = c.relativeVelocity;
    // With mass 0 the contact's other_body stays unset, which selects the plain-speed case.
    if (c.otherMass > 0.0f) {
      engine::Object& other = world.create_object("Other");
      auto* body = world.add_component<engine::RigidBody>(other);
      body->mass = c.otherMass;
      contact.other_body = body;
    }
    EXPECT_FLOAT_EQ(self->GetImpactForce(contact), c.force);
  }
}

TEST_F(BreakableBaseTest, ChunkMassSharesTheMassAmongTheChildren) {
  struct Case {
    int children;
    float mass;
    float share;
  };
  // Four children share 8 as 2 each and three share 300 as 100 each. With no children the group
  // keeps the full 8, so the count must not be used as a divisor then.
  for (const Case& c : {Case{0, 8.0f, 8.0f}, Case{4, 8.0f, 2.0f}, Case{3, 300.0f, 100.0f}}) {
    engine::Object& group = world.create_object("Group");
    world.add_component<engine::RigidBody>(group)->mass = c.mass;
    auto* master = world.add_component<PhysicsController_Master>(group);
    for (int i = 0; i < c.children; ++i) world.create_object("Child", &group);
    EXPECT_FLOAT_EQ(master->GetChunkMass(), c.share) << c.children << " children";
  }
}

TEST_F(BreakableBaseTest, RemovalWaitsUntilTheRemovalTimeHasPassed) {
  engine::Object& piece = world.create_object("Piece");
  auto* self = world.add_component<PhysicsController_DL3>(piece);
  // The clock is set by hand and no frame runs, so the time equals the removal time exactly and
  // the test can tell "past" from "reached".
  world.time().game_time = 3.0;
  set(*self, "removalTime", engine::Value::of_float(3.0));
  call(*self, "CheckForRemoval");
  EXPECT_FALSE(piece.destroy_requested()) << "exactly at the removal time it stays";
  world.time().game_time = 3.0001;
  call(*self, "CheckForRemoval");
  EXPECT_TRUE(piece.destroy_requested());
}

TEST_F(BreakableBaseTest, RemoveMeRemovesAtOnceBeforeTheRemovalTime) {
  engine::Object& piece = world.create_object("Piece");
  auto* self = world.add_component<PhysicsController_DL3>(piece);
  // This puts the removal time 20 s ahead, so only the removeMe flag can explain the removal
  // below.
  self->SetRemovalTime();
  EXPECT_TRUE(self->Deleteable());
  EXPECT_DOUBLE_EQ(self->RemovalTime(), now() + 20.0);
  set(*self, "removeMe", engine::Value::of_bool(true));
  call(*self, "CheckForRemoval");
  EXPECT_TRUE(piece.destroy_requested());
  frames(1);
  EXPECT_EQ(world.find_object("Piece", true), nullptr);
}

TEST_F(BreakableBaseTest, BreakAndDestroyFreesTheChildrenWhereTheyStand) {
  engine::Object& parent = world.create_object("Parent");
  parent.set_position({1.0f, 2.0f, 3.0f});
  // The parent is moved and turned so that local and world positions differ: B, at local (0, 1,
  // 0), stands at (1, 3, 3). A child that kept its local numbers when freed would jump.
  parent.set_euler_angles({0.0f, 90.0f, 0.0f});
  auto* self = world.add_component<PhysicsController_Master>(parent);
  engine::Object& a = world.create_object("A", &parent);
  a.set_local_position({1.0f, 0.0f, 0.0f});
  engine::Object& b = world.create_object("B", &parent);
  b.set_local_position({0.0f, 1.0f, 0.0f});
  const engine::Vec3 aWhere = a.position();
  const engine::Vec3 bWhere = b.position();
  self->BreakAndDestroy();
  // The children must be detached before the next frame removes the parent, since they have to
  // outlive it.
  EXPECT_EQ(a.parent(), nullptr);
  EXPECT_EQ(b.parent(), nullptr);
  frames(1);
  EXPECT_EQ(world.find_object("Parent", true), nullptr);
  EXPECT_NEAR(glm::distance(a.position(), aWhere), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::distance(b.position(), bWhere), 0.0f, 1e-5f);
  EXPECT_TRUE(a.active_in_scene());
}

TEST_F(BreakableBaseTest, ChunkPropertiesCopyTheControllersValuesButNotTheOwnOnes) {
  world.assets().add_physics_material({"rubber", 0.9f, 0.7f});
  engine::Object& prop = world.create_object("Prop");
  auto* controller = world.add_component<PhysicsController>(prop);
  // DL3Enabled is left alone here and expected false below, and the three strengths differ, so a
  // value copied into the wrong field shows up.
  controller->DL1Enabled = true;
  controller->DL2Enabled = true;
  controller->DL1BreakStrength = 11;
  controller->DL2BreakStrength = 22;
  controller->DL3BreakStrength = 33;
  controller->chunkLifetime = 4.0f;
  controller->shrinkDL1Collider = true;
  controller->scaleTime = 2.0f;
  controller->breakThoughLevel = 2;
  controller->shrinkColliderSize = 0.3f;
  controller->passDownBreakage = true;
  controller->physicsMat = world.assets().physics_material("rubber");

  engine::Object& group = world.create_object("Group");
  auto* collider = world.add_component<engine::BoxCollider>(group);
  auto* master = world.add_component<PhysicsController_Master>(group);
  master->shrinkColliderSize = 0.5f;
  // The controller has to be linked first, as it is the source SetInitialChunkProperties copies
  // from.
  master->_PhysicsController(controller);
  master->SetInitialChunkProperties();

  EXPECT_TRUE(master->DL1Enabled);
  EXPECT_TRUE(master->DL2Enabled);
  EXPECT_FALSE(master->DL3Enabled);
  EXPECT_EQ(master->DL1BreakStrength, 11);
  EXPECT_EQ(master->DL2BreakStrength, 22);
  EXPECT_EQ(master->DL3BreakStrength, 33);
  EXPECT_FLOAT_EQ(master->chunkLifetime, 4.0f);
  EXPECT_TRUE(master->shrinkDL1Collider);
  EXPECT_FLOAT_EQ(master->scaleTime, 2.0f);
  EXPECT_EQ(master->breakThoughLevel, 2);
  // The physics material does not end up on the master but on the collider beside it, as friction
  // and bounciness.
  EXPECT_FLOAT_EQ(collider->friction, 0.9f);
  EXPECT_FLOAT_EQ(collider->bounciness, 0.7f);
  EXPECT_FLOAT_EQ(master->shrinkColliderSize, 0.5f);
  EXPECT_FALSE(master->passDownBreakage);
}

}  // namespace
}  // namespace destruction::test
