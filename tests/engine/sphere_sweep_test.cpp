// Sweeping a ball through the physics world and asking whether one overlaps anything solid:
// what counts (solid colliders of every kind), what never does (triggers, the ignored object
// and what is under it), and a ball that starts inside something.

#include "engine/physics/sphere_sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/rigid_body.h"

namespace engine {
namespace {

// Gives each test a fresh world with the physics components registered. Log echo is switched
// through static calls, so the destructor has to turn it back on or tests run later in the same
// process would stay silent.
class SphereSweepTest : public ::testing::Test {
 protected:
  SphereSweepTest() : world(registry) {
    register_physics_components(registry);
    Log::set_echo(false);
  }
  ~SphereSweepTest() override { Log::set_echo(true); }

  // Makes an object with a box collider centred on `position`. `size` is the full extent, so a
  // depth of 0.2 at z = 5 puts the near face at 5 - 0.1 = 4.9. With `parent` set, `position` is
  // still in world space.
  Object& box(const char* name, const Vec3& position, const Vec3& size, bool body = false,
              bool trigger = false, Object* parent = nullptr) {
    Object& o = world.create_object(name, parent);
    o.set_position(position);
    auto* c = o.add_component<BoxCollider>();
    c->size = size;
    c->is_trigger = trigger;
    // Without gravity the body stays where it was placed when a test steps the world.
    if (body) o.add_component<RigidBody>()->use_gravity = false;
    return o;
  }

  // Must stay above `world`: members are built in declaration order, and `world` is constructed
  // from it.
  Registry registry;
  World world;
};

TEST_F(SphereSweepTest, StopsShortOfTheFirstSolidThingByItsRadius) {
  Object& wall = box("Wall", Vec3(0, 0, 5), Vec3(4, 4, 0.2f));  // its face at z = 4.9
  box("Far", Vec3(0, 0, 9), Vec3(4, 4, 0.2f));
  SweepHit hit;
  // The direction has length 3, yet the distance comes back in world units: 4.9 to the face less
  // the radius 0.5 gives 4.4.
  ASSERT_TRUE(sphere_sweep(world, Vec3(0), 0.5f, Vec3(0, 0, 3), 100.0f, nullptr, &hit));
  EXPECT_EQ(hit.object, &wall);
  EXPECT_EQ(hit.collider, wall.get_component<Collider>());
  EXPECT_NEAR(hit.distance, 4.4f, 0.01f);
  EXPECT_NEAR(hit.point.z, 4.9f, 0.01f);
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);

  // The ball's front gets to 4.3 + 0.5 = 4.8, just before the face at 4.9.
  EXPECT_FALSE(sphere_sweep(world, Vec3(0), 0.5f, Vec3(0, 0, 1), 4.3f)) << "short of the wall";
  // Passing beside the wall: a ball clears an edge a ray would clear only by its radius.
  EXPECT_FALSE(sphere_sweep(world, Vec3(2.6f, 0, 0), 0.5f, Vec3(0, 0, 1), 20.0f));
  // The wall ends at x = 2. From 2.4 the ball reaches in to 1.9 and hits; from 2.6 it reaches only
  // 2.1 and passes.
  EXPECT_TRUE(sphere_sweep(world, Vec3(2.4f, 0, 0), 0.5f, Vec3(0, 0, 1), 20.0f));
}

TEST_F(SphereSweepTest, GoesThroughTriggersAndWhatItIgnoresButNotBodiesOrCharacters) {
  box("Zone", Vec3(0, 0, 2), Vec3(2), false, true);
  Object& owner = world.create_object("Owner");
  box("OwnersShell", Vec3(0, 0, 4), Vec3(2), false, false, &owner);
  Object& crate = box("Crate", Vec3(0, 0, 7), Vec3(1), true);
  Object& hero = world.create_object("Hero");
  hero.set_position(Vec3(0, 0, 10));
  hero.add_component<CharacterController>();
  world.step_frame(0.02);

  SweepHit hit;
  ASSERT_TRUE(sphere_sweep(world, Vec3(0), 0.2f, Vec3(0, 0, 1), 100.0f, &owner, &hit));
  EXPECT_EQ(hit.object, &crate) << "a moving body stops it";
  // The crate's near face is at 7 - 0.5 = 6.5, less the radius 0.2.
  EXPECT_NEAR(hit.distance, 6.3f, 0.01f);

  // Deactivating takes effect on the next sweep, with no frame stepped in between.
  crate.set_active(false);
  ASSERT_TRUE(sphere_sweep(world, Vec3(0), 0.2f, Vec3(0, 0, 1), 100.0f, &owner, &hit));
  EXPECT_EQ(hit.object, &hero) << "a character's capsule stops it";

  // With nothing ignored, the shell (z from 3 to 5) is the nearest solid; the trigger zone in
  // front of it is still passed through.
  ASSERT_TRUE(sphere_sweep(world, Vec3(0), 0.2f, Vec3(0, 0, 1), 100.0f, nullptr, &hit));
  EXPECT_EQ(hit.object->name(), "OwnersShell") << "only the ignored object's own are skipped";
}

TEST_F(SphereSweepTest, ABallStartingInsideSomethingIsStoppedAtOnce) {
  Object& sofa = box("Sofa", Vec3(0), Vec3(2));
  SweepHit hit;
  // The sofa spans x from -1 to 1, so the centre at 0.5 is inside it. Heading for the way out does
  // not help: the hit is at distance zero.
  ASSERT_TRUE(sphere_sweep(world, Vec3(0.5f, 0, 0), 0.1f, Vec3(1, 0, 0), 10.0f, nullptr, &hit));
  EXPECT_EQ(hit.object, &sofa);
  EXPECT_EQ(hit.distance, 0.0f);
  // Only touching counts: just outside, the way is clear.
  EXPECT_FALSE(sphere_sweep(world, Vec3(1.2f, 0, 0), 0.1f, Vec3(1, 0, 0), 10.0f));
}

TEST_F(SphereSweepTest, OverlapNamesTheSolidColliderItIsIn) {
  Object& table = box("Table", Vec3(0), Vec3(2, 1, 2));
  box("Water", Vec3(5, 0, 0), Vec3(2), false, true);
  Object& body = world.create_object("Body");
  body.set_position(Vec3(-5, 0, 0));
  body.add_component<RigidBody>()->use_gravity = false;
  // The body has no collider of its own, so this child supplies its whole shape.
  Object& part = box("Part", Vec3(-5, 0, 3), Vec3(1), false, false, &body);
  world.step_frame(0.02);

  Collider* in = nullptr;
  // A radius of zero tests a single point, here inside the table's half width of 1.
  EXPECT_TRUE(sphere_overlaps(world, Vec3(0.9f, 0, 0), 0.0f, nullptr, &in));
  EXPECT_EQ(in, table.get_component<Collider>());
  EXPECT_TRUE(sphere_overlaps(world, Vec3(1.1f, 0, 0), 0.2f)) << "touching from outside";
  EXPECT_FALSE(sphere_overlaps(world, Vec3(1.3f, 0, 0), 0.2f));
  EXPECT_FALSE(sphere_overlaps(world, Vec3(5, 0, 0), 0.2f)) << "a trigger is not solid";
  EXPECT_FALSE(sphere_overlaps(world, Vec3(0), 0.2f, &table));

  // A collider under a body is a part of the body's shape, and is still named itself.
  in = nullptr;
  // `in` was cleared first, so a match cannot be left over from the table query.
  EXPECT_TRUE(sphere_overlaps(world, Vec3(-5, 0, 3), 0.1f, nullptr, &in));
  EXPECT_EQ(in, part.get_component<Collider>());
  EXPECT_FALSE(sphere_overlaps(world, Vec3(-5, 0, 3), 0.1f, &body));
}

// The wall is within reach of a valid sweep (4.9 - 0.1 = 4.8, under the limit of 10), so each miss
// comes from the bad argument: a zero direction, a NaN or a negative length.
TEST_F(SphereSweepTest, ANonsenseQueryFindsNothing) {
  box("Wall", Vec3(0, 0, 5), Vec3(4, 4, 0.2f));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(sphere_sweep(world, Vec3(0), 0.1f, Vec3(0), 10.0f));
  EXPECT_FALSE(sphere_sweep(world, Vec3(nan, 0, 0), 0.1f, Vec3(0, 0, 1), 10.0f));
  EXPECT_FALSE(sphere_sweep(world, Vec3(0), nan, Vec3(0, 0, 1), 10.0f));
  EXPECT_FALSE(sphere_sweep(world, Vec3(0), 0.1f, Vec3(0, 0, 1), -1.0f));
  EXPECT_FALSE(sphere_overlaps(world, Vec3(0, 0, nan), 0.1f));
  // Endless is allowed, and reaches the wall.
  EXPECT_TRUE(
      sphere_sweep(world, Vec3(0), 0.1f, Vec3(0, 0, 1), std::numeric_limits<float>::infinity()));
}

}  // namespace
}  // namespace engine
