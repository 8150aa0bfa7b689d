// Placements through the hierarchy: world values through rotated and scaled parents, and
// re-parenting that keeps an object where it is in the world.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/world.h"
#include "tests/engine/runtime_fixture.h"

namespace engine::test {
namespace {

// The tolerance is absolute and applies to each axis, which suits the small coordinates used here.
// A failed axis does not end the test, and what tells loop cases apart.
void expect_near(const Vec3& actual, const Vec3& expected, const std::string& what = {}) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// A unit quaternion and its negation describe the same turn, so the sign of the dot product is
// dropped. The dot is the cosine of half the angle between them, so 1e-5 lets through about half a
// degree.
void expect_same_rotation(const Quat& a, const Quat& b) {
  EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f);
}

class PlacementTest : public RuntimeTest {
 protected:
  // A parent at (1, 2, 3), turned 90 degrees to the right (yaw) and scaled.
  Object& make_parent(const Vec3& scale) {
    Object& p = world.create_object("parent");
    p.set_local_position({1.0f, 2.0f, 3.0f});
    p.set_local_euler_angles({0.0f, 90.0f, 0.0f});
    p.set_local_scale(scale);
    return p;
  }
};

TEST_F(PlacementTest, WorldValuesGoThroughRotatedAndScaledParents) {
  Object& parent = make_parent({2.0f, 2.0f, 2.0f});
  Object& child = world.create_object("child", &parent);
  child.set_local_position({1.0f, 0.0f, 0.0f});
  // Yaw 90 turns +x into -z; the parent's scale doubles the offset.
  expect_near(child.position(), {1.0f, 2.0f, 1.0f});
  expect_near(child.forward(), {1.0f, 0.0f, 0.0f});
  expect_near(child.lossy_scale(), {2.0f, 2.0f, 2.0f});

  Object& grandchild = world.create_object("grandchild", &child);
  grandchild.set_local_position({0.0f, 0.0f, 0.5f});
  grandchild.set_local_euler_angles({-90.0f, 0.0f, 0.0f});  // pitched up
  // In the parent's space this point is (1, 0, 0.5). Scaling gives (2, 0, 1), the turn (1, 0, -2),
  // and adding (1, 2, 3) gives (2, 2, 1).
  expect_near(grandchild.position(), {2.0f, 2.0f, 1.0f});
  expect_near(grandchild.forward(), {0.0f, 1.0f, 0.0f});

  // A scale along the parent's own x is applied before its turn.
  Object& squashed = make_parent({2.0f, 1.0f, 1.0f});
  Object& a = world.create_object("a", &squashed);
  a.set_local_position({1.0f, 0.0f, 0.0f});
  // Turning before scaling would give the offset (0, 0, -1), which the x scale leaves alone, and z
  // would end at 2 instead of 1.
  expect_near(a.position(), {1.0f, 2.0f, 1.0f});
  a.set_local_position({0.0f, 0.0f, 1.0f});
  expect_near(a.position(), {2.0f, 2.0f, 3.0f});

  // Setting a world position finds the local one that gives it.
  grandchild.set_position({5.0f, -1.0f, 7.0f});
  expect_near(grandchild.position(), {5.0f, -1.0f, 7.0f});
  // Worked back, (5, -1, 7) less the parent's position is (4, -3, 4), unturned (-4, -3, 4), halved
  // (-2, -1.5, 2), and less the child's offset (-3, -1.5, 2).
  expect_near(child.inverse_transform_point(grandchild.position()), grandchild.local_position());
  grandchild.set_rotation(quat_from_euler({10.0f, 20.0f, 30.0f}));
  expect_same_rotation(grandchild.rotation(), quat_from_euler({10.0f, 20.0f, 30.0f}));
}

TEST_F(PlacementTest, SetParentKeepsTheWorldPlacementOrTheLocalOne) {
  Object& parent = make_parent({2.0f, 2.0f, 2.0f});
  Object& o = world.create_object("o");
  o.set_local_position({4.0f, 5.0f, 6.0f});
  o.set_local_euler_angles({0.0f, 30.0f, 0.0f});
  const Quat world_rotation = o.rotation();

  o.set_parent(&parent, true);
  expect_near(o.position(), {4.0f, 5.0f, 6.0f});
  expect_same_rotation(o.rotation(), world_rotation);
  // Holding a world scale of 1 under a parent scaled by 2 takes a local scale of 0.5.
  expect_near(o.lossy_scale(), {1.0f, 1.0f, 1.0f});

  o.set_parent(nullptr, true);
  expect_near(o.position(), {4.0f, 5.0f, 6.0f});
  expect_near(o.local_position(), {4.0f, 5.0f, 6.0f});

  o.set_parent(&parent, false);
  expect_near(o.local_position(), {4.0f, 5.0f, 6.0f});
  // The same local numbers now pass through the parent and land at (13, 12, -5), about 16 units
  // away.
  EXPECT_GT(glm::length(o.position() - Vec3(4.0f, 5.0f, 6.0f)), 1.0f);

  // An object cannot go under its own descendant.
  Object& below = world.create_object("below", &o);
  // below hangs under o, which hangs under parent, so accepting this call would close a loop.
  parent.set_parent(&below);
  EXPECT_EQ(parent.parent(), nullptr);
}

TEST_F(PlacementTest, DetachChildrenLeavesThemWhereTheyAreAsRootsInTheirOrder) {
  Object& parent = make_parent({2.0f, 3.0f, 4.0f});
  Vec3 before[3];
  Quat turned[3];
  for (int i = 0; i < 3; ++i) {
    Object& c = world.create_object("c" + std::to_string(i), &parent);
    c.set_local_position({static_cast<float>(i), 1.0f, -1.0f});
    c.set_local_euler_angles({10.0f * i, 0.0f, 5.0f});
    before[i] = c.position();
    turned[i] = c.rotation();
  }
  parent.detach_children();
  EXPECT_EQ(parent.child_count(), 0u);
  // This must stop the test on failure, because the loop indexes roots 1 to 3. The parent was
  // created first and holds slot 0.
  ASSERT_EQ(world.roots().size(), 4u);
  for (int i = 0; i < 3; ++i) {
    Object& c = *world.roots()[1 + i];
    EXPECT_EQ(c.name(), "c" + std::to_string(i));
    EXPECT_EQ(c.parent(), nullptr);
    expect_near(c.position(), before[i], c.name());
    expect_same_rotation(c.rotation(), turned[i]);
  }
}

TEST_F(PlacementTest, ReparentingUnderAnInactiveParentDeactivatesInTheScene) {
  Probe* p = object_with_probe("p");
  Object& off = world.create_object("off");
  off.set_active(false);
  // Drops the lines traced during setup, so the next take holds only what the re-parenting caused.
  take();
  p->object().set_parent(&off);
  EXPECT_FALSE(p->object().active_in_scene());
  EXPECT_EQ(take(), Trace{"p.OnDisable"});
  p->object().set_parent(nullptr);
  EXPECT_EQ(take(), Trace{"p.OnEnable"});
}

}  // namespace
}  // namespace engine::test
