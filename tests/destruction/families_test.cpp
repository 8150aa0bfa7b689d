// The committed barrel, cube and egg, loaded from the content folder and broken for real: each
// family behaves as the base classes do with the same content.

#include <set>
#include <string>

#include "destruction/control/cargo.h"
#include "destruction/pieces/example_breakables.h"
#include "engine/content/loader.h"
#include "engine/physics/physics_internal.h"
#include "tests/destruction/destruction_fixture.h"

namespace destruction::test {
namespace {

struct FamilyCase {
  const char* file;
  // Active pieces of levels 0 to 3 once a forced break has run as deep as it may.
  size_t counts[4];
  bool releasesCargo;
};
void PrintTo(const FamilyCase& c, std::ostream* os) {
  *os << c.file;
}

class FamilyTest : public DestructionTest, public ::testing::WithParamInterface<FamilyCase> {
 protected:
  FamilyTest() {
    std::string error;
    loaded_ = engine::content::load_content_folder(world, RATGAME_SOURCE_DIR "/content", error);
    EXPECT_TRUE(loaded_) << error;
    floor();
  }
  bool loaded_ = false;
};

class FamilyRoomTest : public DestructionTest {
 protected:
  FamilyRoomTest() {
    std::string error;
    loaded_ = engine::content::load_content_folder(world, RATGAME_SOURCE_DIR "/content", error);
    EXPECT_TRUE(loaded_) << error;
    floor();
  }
  bool loaded_ = false;
};

TEST_P(FamilyTest, AForcedBreakRunsDownItsLevelsAndLetsItsCargoGo) {
  const FamilyCase& c = GetParam();
  ASSERT_TRUE(loaded_);
  engine::Object* prop = world.instantiate(c.file, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f});
  ASSERT_NE(prop, nullptr);
  auto* controller = prop->get_component<PhysicsController>();
  ASSERT_NE(controller, nullptr);
  controller->breakThoughLevel = 2;
  frames(3);
  engine::Object& wholeObject = *prop->child(0);
  auto* whole = wholeObject.get_component<PhysicsController_DL0>();
  ASSERT_NE(whole, nullptr);
  const engine::Vec3 at = wholeObject.position();
  whole->breakObject(true);
  // The whole object is switched off, not destroyed; its cargo comes out where it stood (read
  // now: a round cargo rolls off among the pieces afterwards).
  EXPECT_FALSE(wholeObject.active_self());
  for (Cargo* released : active<Cargo>()) {
    const engine::Vec3 offset = released->object().position() - at;
    EXPECT_LT(offset.x * offset.x + offset.z * offset.z, 0.01f) << "let go where the prop stood";
  }
  const engine::Handle<engine::Object> kept(&wholeObject);
  frames(60);
  EXPECT_NE(kept.get(), nullptr);
  EXPECT_EQ(active<PhysicsController_DL0>().size(), c.counts[0]);
  EXPECT_EQ(active<PhysicsController_DL1>().size(), c.counts[1]);
  EXPECT_EQ(active<PhysicsController_DL2>().size(), c.counts[2]);
  EXPECT_EQ(active<PhysicsController_DL3>().size(), c.counts[3]);
  // Broken pieces are gone and what they let go stands free in the scene.
  if (c.counts[3] > 0) {
    EXPECT_TRUE(all<PhysicsController_DL1>().empty());
    EXPECT_TRUE(all<PhysicsController_DL2>().empty());
    for (PhysicsController_DL3* debris : active<PhysicsController_DL3>()) {
      EXPECT_EQ(debris->object().parent(), nullptr);
    }
  }
  for (PhysicsController_DL1* large : active<PhysicsController_DL1>()) {
    EXPECT_EQ(large->object().parent(), nullptr);
  }
  EXPECT_EQ(active<Cargo>().size(), c.releasesCargo ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Families, FamilyTest,
    ::testing::Values(FamilyCase{"templates/destruction/barrel.json", {0, 0, 0, 96}, true},
                      FamilyCase{"templates/destruction/egg.json", {0, 0, 0, 96}, true},
                      FamilyCase{"templates/destruction/cube.json", {0, 8, 0, 0}, false}),
    [](const auto& info) {
      const std::string file = info.param.file;
      const size_t slash = file.find_last_of('/');
      return file.substr(slash + 1, file.find('.', slash) - slash - 1);
    });

// Five barrels a hand apart, broken down to their debris at once: the heaps they leave come to
// rest and sleep, cargo and all, within 3 s of the last piece letting its debris go, lie on the
// floor or on one another, and stay asleep.
TEST_F(FamilyRoomTest, BrokenBarrelsFallAsleepWithinThreeSecondsOfTheLastBreak) {
  ASSERT_TRUE(loaded_);
  std::vector<PhysicsController_DL0*> wholes;
  for (int i = 0; i < 5; ++i) {
    engine::Object* barrel = world.instantiate("templates/destruction/barrel.json",
                                               {(i - 2) * 0.8f, 0.0f, 0.0f}, {1, 0, 0, 0});
    ASSERT_NE(barrel, nullptr);
    barrel->get_component<PhysicsController>()->breakThoughLevel = 2;
    wholes.push_back(barrel->child(0)->get_component<PhysicsController_DL0>());
  }
  frames(3);
  for (PhysicsController_DL0* whole : wholes) whole->breakObject(true);
  int f = 0;
  while (active<PhysicsController_DL3>().size() < 5 * 96u && f < 100) {
    frames(1);
    ++f;
  }
  ASSERT_EQ(active<PhysicsController_DL3>().size(), 5 * 96u) << "the cascade stopped";
  auto awake = [&] {
    int n = 0;
    for (engine::RigidBody* body : active<engine::RigidBody>()) {
      n += body->is_kinematic || body->is_sleeping() ? 0 : 1;
    }
    return n;
  };
  const double lastBreak = now();
  while (awake() > 0 && now() - lastBreak < 10.0) frames(1);
  EXPECT_EQ(awake(), 0) << "still awake 10 s after the last break";
  EXPECT_LE(now() - lastBreak, 3.0);
  frames(60);
  EXPECT_EQ(awake(), 0) << "a heap woke up again on its own";
  // Each rests on something: Bullet holds a point of contact between it and the floor or
  // another body.
  btDiscreteDynamicsWorld& bullet = physics().bullet();
  std::set<const btCollisionObject*> touching;
  for (int i = 0; i < bullet.getDispatcher()->getNumManifolds(); ++i) {
    const btPersistentManifold* m = bullet.getDispatcher()->getManifoldByIndexInternal(i);
    for (int k = 0; k < m->getNumContacts(); ++k) {
      if (m->getContactPoint(k).getDistance() > 0.01f) continue;
      touching.insert(m->getBody0());
      touching.insert(m->getBody1());
    }
  }
  for (PhysicsController_DL3* debris : active<PhysicsController_DL3>()) {
    const engine::Vec3 at = debris->object().position();
    EXPECT_GT(at.y, 0.0f) << debris->object().name() << " sank into the floor";
    bool found = false;
    for (const btCollisionObject* o : touching) {
      const auto* a = static_cast<const engine::PhysicsWorld::Actor*>(o->getUserPointer());
      found = found || (a && a->kind == engine::PhysicsWorld::Actor::Kind::Body &&
                        static_cast<const engine::PhysicsWorld::BodyState*>(a)->object ==
                            &debris->object());
    }
    EXPECT_TRUE(found) << debris->object().name() << " sleeps up in the air at " << at.y;
  }
}

}  // namespace
}  // namespace destruction::test
