// A mesh collider asked to be convex collides as its hull wherever it is, so that a piece that
// stands still (static, or on a kinematic body) and later moves keeps one Bullet shape; and a
// body whose parts change in play keeps no tree of them that it would build again each time.

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/register_engine_components.h"

namespace engine {
namespace {

Mesh cube(const char* name) {
  Mesh m;
  m.name = name;
  for (int i = 0; i < 8; ++i) {
    m.vertices.emplace_back(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
  }
  m.indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
               2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
  return m;
}

class MeshHullTest : public ::testing::Test {
 protected:
  MeshHullTest() {
    Log::set_echo(false);
    register_engine_components(registry);
    register_physics_components(registry);
    mesh = &world.assets().add_mesh(cube("stone"));
    Object& floor = world.create_object("Floor");
    floor.set_position(Vec3(0, -0.5f, 0));
    floor.add_component<BoxCollider>()->size = Vec3(20, 1, 20);
  }
  ~MeshHullTest() override { Log::set_echo(true); }

  void step(int n) {
    for (int i = 0; i < n; ++i) world.step_frame(0.02);
  }
  PhysicsWorld& physics() { return PhysicsWorld::of(world); }
  const btCollisionShape* shapeOf(MeshCollider& c) {
    physics().flush();
    PhysicsWorld::ColliderState* s = physics().built_state(c);
    return s ? s->shape.get() : nullptr;
  }

  Registry registry;
  World world{registry};
  const Mesh* mesh = nullptr;
};

TEST_F(MeshHullTest, AConvexMeshColliderIsItsHullAlsoWhenStaticOrKinematic) {
  struct Case {
    const char* what;
    bool convex;
    bool body;
    bool kinematic;
    int shape;
  };
  const Case cases[] = {
      {"static", false, false, false, SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE},
      {"static, convex", true, false, false, CUSTOM_POLYHEDRAL_SHAPE_TYPE},
      {"kinematic", false, true, true, SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE},
      {"kinematic, convex", true, true, true, CUSTOM_POLYHEDRAL_SHAPE_TYPE},
      {"dynamic", false, true, false, CUSTOM_POLYHEDRAL_SHAPE_TYPE},
  };
  float x = -6.0f;
  for (const Case& c : cases) {
    Object& o = world.create_object(c.what);
    o.set_position(Vec3(x += 2.0f, 0.5f, 0));
    auto* collider = o.add_component<MeshCollider>();
    collider->mesh = mesh;
    collider->convex = c.convex;
    if (c.body) o.add_component<RigidBody>()->is_kinematic = c.kinematic;
    const btCollisionShape* shape = shapeOf(*collider);
    ASSERT_NE(shape, nullptr) << c.what;
    EXPECT_EQ(shape->getShapeType(), c.shape) << c.what;
  }
}

TEST_F(MeshHullTest, AConvexPieceKeepsOneShapeAsItsBodyComesAndGoes) {
  Object& stone = world.create_object("Stone");
  stone.set_position(Vec3(0, 0.5f, 0));
  auto* collider = stone.add_component<MeshCollider>();
  collider->mesh = mesh;
  collider->convex = true;
  auto* body = stone.add_component<RigidBody>();
  const btCollisionShape* moving = shapeOf(*collider);
  body->set_enabled(false);  // standing: a static collider
  EXPECT_EQ(shapeOf(*collider), moving);
  body->set_enabled(true);
  EXPECT_EQ(shapeOf(*collider), moving);

  // Without the switch it is triangles when static, and a new hull when it moves again.
  collider->convex = false;
  body->set_enabled(false);
  EXPECT_EQ(shapeOf(*collider)->getShapeType(), SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE);
  body->set_enabled(true);
  EXPECT_NE(shapeOf(*collider), moving);
}

TEST_F(MeshHullTest, ACompoundBodyKeepsNoTreeOfItsPartsAndStillLandsOnThem) {
  // Two stones under one body (their own bodies off), as a falling island of a structure is.
  Object& island = world.create_object("Island");
  island.set_position(Vec3(0, 2, 0));
  auto* body = island.add_component<RigidBody>();
  for (float x : {-0.5f, 0.5f}) {
    Object& stone = world.create_object("Stone", &island);
    stone.set_local_position(Vec3(x, 0, 0));
    auto* c = stone.add_component<MeshCollider>();
    c->mesh = mesh;
    c->convex = true;
  }
  physics().flush();
  PhysicsWorld::BodyState* state = physics().built_state(*body);
  ASSERT_NE(state, nullptr);
  ASSERT_NE(state->compound, nullptr);
  EXPECT_EQ(state->compound->getNumChildShapes(), 2);
  EXPECT_EQ(state->compound->getDynamicAabbTree(), nullptr);
  step(150);
  EXPECT_NEAR(island.position().y, 0.5f, 0.03f) << "it rests on the floor on both stones";
  EXPECT_NEAR(std::abs(glm::dot(island.rotation(), Quat(1, 0, 0, 0))), 1.0f, 1e-3f) << "level";
}

}  // namespace
}  // namespace engine
