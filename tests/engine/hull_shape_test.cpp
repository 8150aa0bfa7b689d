// The hull shape's own search for its furthest point must find the very point Bullet's finds,
// ties and all, or pieces would come to rest elsewhere than they did on Bullet's search; and its
// bounds, worked out four points at a time, must be those a walk of the points finds.

#include "engine/physics/hull_shapes.h"

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace engine::physics_detail {
namespace {

// Compares the engine's hull shape with Bullet's own search, bit for bit, in three ways: the
// furthest point in many directions, the bounds under many placements, and where a simulated heap
// comes to rest. The first two build hulls from boxes and seeded random clouds and ask the shape
// directly. The heap test runs two equal worlds that differ only in the search their shapes use.
// The comparison is on the raw bytes of x, y and z, so 0 and -0 count as different and a NaN
// matches one with the same bits; the fourth component is left out.
bool same_bits(const btVector3& a, const btVector3& b) {
  return std::memcmp(&a.x(), &b.x(), 3 * sizeof(btScalar)) == 0;
}

// The fixed seed makes repeated calls give the same points, which the two heaps need in order to
// start equal.
std::vector<Vec3> cloud(uint32_t seed, int count) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> along(-0.4f, 0.4f);
  std::vector<Vec3> points;
  for (int i = 0; i < count; ++i) points.emplace_back(along(random), along(random), along(random));
  return points;
}

// The low three bits of i pick the signs: i = 5 gives +x, -y, +z.
std::vector<Vec3> box(const Vec3& half) {
  std::vector<Vec3> points;
  for (int i = 0; i < 8; ++i) {
    points.emplace_back(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y,
                        i & 4 ? half.z : -half.z);
  }
  return points;
}

// Besides plain directions this holds ones that upset arithmetic: zero, a length whose square
// underflows to 0 in a float, one whose square overflows, NaN and infinity. The search must match
// Bullet's choice on these as well.
std::vector<btVector3> directions() {
  std::vector<btVector3> out = {
      {1, 0, 0},
      {-1, 0, 0},
      {0, 1, 0},
      {0, -1, 0},
      {0, 0, 1},
      {0, 0, -1},
      {1, 1, 0},
      {1, -1, 1},
      {-1, 1, 1},
      {0, 0, 0},
      {1e-30f, 0, 0},
      {1e30f, -1e30f, 3e30f},
      {std::numeric_limits<float>::quiet_NaN(), 0, 0},
      {std::numeric_limits<float>::infinity(), 0, 0},
  };
  std::mt19937 random(7);
  std::normal_distribution<float> normal;
  for (int i = 0; i < 500; ++i) out.emplace_back(normal(random), normal(random), normal(random));
  return out;
}

TEST(HullShapeTest, FindsTheFurthestPointThatBulletsSearchFinds) {
  struct Case {
    const char* what;
    std::vector<Vec3> vertices;
    btVector3 scaling;
  };
  // Boxes have faces of several points each, so that every axis direction is a tie; clouds give
  // hulls of every count of points, full quads of four and not.
  std::vector<Case> cases = {
      {"a cube", box(Vec3(0.5f)), {1, 1, 1}},
      {"a stretched slab", box(Vec3(0.5f, 0.03f, 0.2f)), {2.0f, 0.5f, 3.0f}},
  };
  // Asks for 9 to 64 points in steps of five; the hull may keep fewer. The uneven scaling makes a
  // forgotten or doubled scale show up.
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    cases.push_back({"a cloud", cloud(seed, 4 + static_cast<int>(seed) * 5), {1.0f, 1.5f, 0.7f}});
  }
  for (const Case& c : cases) {
    CollisionHull hull;
    ASSERT_TRUE(build_collision_hull(c.vertices.data(), c.vertices.size(), hull)) << c.what;
    const HullShape ours(hull, c.scaling, 1e-3f);
    const HullShape bullets(hull, c.scaling, 1e-3f, /*bullets_search=*/true);
    // The reference has to report Bullet's own hull type, or its queries would not go to Bullet's
    // search and the comparison would prove nothing.
    ASSERT_EQ(bullets.getShapeType(), CONVEX_HULL_SHAPE_PROXYTYPE);
    // Every body of a mesh reads the mesh's one copy of its points.
    EXPECT_EQ(ours.getUnscaledPoints(), &hull.points[0]) << c.what;
    const std::string what = std::string(c.what) + " of " + std::to_string(hull.points.size());
    for (const btVector3& d : directions()) {
      // Bullet's collision tests ask through these, which pick its own search by shape type.
      EXPECT_TRUE(same_bits(ours.localGetSupportVertexWithoutMarginNonVirtual(d),
                            bullets.localGetSupportVertexWithoutMarginNonVirtual(d)))
          << what << " towards " << d.x() << ", " << d.y() << ", " << d.z();
      EXPECT_TRUE(same_bits(ours.localGetSupportVertexNonVirtual(d),
                            bullets.localGetSupportVertexNonVirtual(d)))
          << what << " with its margin towards " << d.x() << ", " << d.y() << ", " << d.z();
      // Each variant of the search, whichever the shape picked on this processor.
      const btVector3 scaled = d * c.scaling;
      // The furthest scaled point towards d is the furthest unscaled point towards d * scaling, as
      // dot(p * s, d) equals dot(p, s * d). With scaling (2, 0.5, 3) and d = (1, -1, 1) the search
      // runs towards (2, -0.5, 3), and the point it picks is scaled afterwards.
      const btVector3 expected = bullets.localGetSupportVertexWithoutMarginNonVirtual(d);
      // Both variants take the number of octets, not of points.
      const int count = hull.octets.size();
      EXPECT_TRUE(same_bits(
          hull.points[furthest_point_sse2(&hull.octets[0], count, scaled)] * c.scaling, expected))
          << what << ", four at a time";
      // Running these instructions on a processor without them would crash the test.
      if (has_avx2()) {
        EXPECT_TRUE(same_bits(
            hull.points[furthest_point_avx2(&hull.octets[0], count, scaled)] * c.scaling, expected))
            << what << ", eight at a time";
      }
    }
  }
}

TEST(HullShapeTest, BoundsAreWhatAWalkOfEveryTurnedPointFinds) {
  std::vector<std::vector<Vec3>> shapes = {box(Vec3(0.5f)), box(Vec3(0.5f, 0.03f, 0.2f))};
  for (uint32_t seed = 1; seed <= 10; ++seed) shapes.push_back(cloud(seed, 4 + 7 * seed));
  std::mt19937 random(11);
  std::uniform_real_distribution<float> any(-1.0f, 1.0f);
  // The origins bring in a negative zero and very unequal sizes, where a different order of
  // rounding would show in the bits.
  std::vector<btTransform> placements = {
      btTransform::getIdentity(),
      btTransform(btQuaternion(btVector3(0, 1, 0), SIMD_HALF_PI), btVector3(-0.0f, 2, -3)),
      btTransform(btQuaternion(btVector3(1, 0, 0), SIMD_PI), btVector3(1e4f, -1e-4f, 0)),
  };
  // These quaternions are not of unit length. Bullet divides by the squared length when it makes
  // the matrix, so they still give rotations.
  for (int i = 0; i < 20; ++i) {
    placements.emplace_back(btQuaternion(any(random), any(random), any(random), any(random)),
                            btVector3(any(random), any(random), any(random)) * 50.0f);
  }
  // The negative scale mirrors the hull, so the points that give the low and the high x change
  // places.
  const btVector3 scalings[] = {{1, 1, 1}, {2.0f, 0.5f, 3.0f}, {-1.0f, 1.0f, 0.25f}};
  for (size_t k = 0; k < shapes.size(); ++k) {
    CollisionHull hull;
    ASSERT_TRUE(build_collision_hull(shapes[k].data(), shapes[k].size(), hull));
    for (const btVector3& scaling : scalings) {
      const HullShape shape(hull, scaling, 1e-3f);
      for (const btTransform& t : placements) {
        btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
        btVector3 hi(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
        for (int i = 0; i < hull.points.size(); ++i) {
          // Scaled first, then turned; the origin is left out here and added to the extremes
          // below.
          const btVector3 p = t.getBasis() * (hull.points[i] * scaling);
          lo.setMin(p);
          hi.setMax(p);
        }
        const btVector3 margin(shape.getMargin(), shape.getMargin(), shape.getMargin());
        btVector3 got_lo, got_hi;
        shape.getAabb(t, got_lo, got_hi);
        // Float sums depend on their order, so the origin, the extreme and the margin must be
        // added in this order to match bit for bit.
        EXPECT_TRUE(same_bits(got_lo, t.getOrigin() + lo - margin)) << "shape " << k;
        EXPECT_TRUE(same_bits(got_hi, t.getOrigin() + hi + margin)) << "shape " << k;
      }
    }
  }
}

// A heap of hulls dropped on a floor, stepped in a world of its own.
class Heap {
 public:
  // The floor is added first and so is body 0. Six hulls are built before the 36 pieces that share
  // them in turn, each piece starting 0.45 above the one before.
  explicit Heap(bool bullets_search)
      : dispatcher_(&configuration_),
        world_(&dispatcher_, &broadphase_, &solver_, &configuration_) {
    world_.setGravity(btVector3(0, -9.81f, 0));
    add(std::make_unique<btBoxShape>(btVector3(5, 0.5f, 5)), 0.0f, btVector3(0, -0.5f, 0));
    for (uint32_t i = 0; i < 6; ++i) {
      const std::vector<Vec3> points = cloud(100 + i, 30);
      auto hull = std::make_unique<CollisionHull>();
      build_collision_hull(points.data(), points.size(), *hull);
      hulls_.push_back(std::move(hull));
    }
    for (int i = 0; i < 36; ++i) {
      const CollisionHull& hull = *hulls_[i % hulls_.size()];
      add(std::make_unique<HullShape>(hull, btVector3(1, 1, 1), 1e-3f, bullets_search), 1.0f,
          btVector3(0.3f * (i % 3), 0.6f + 0.45f * i, 0.25f * (i % 4)));
    }
  }
  // The world keeps plain pointers to the bodies, and the bodies are destroyed before it, so they
  // have to be taken out first.
  ~Heap() {
    for (auto& b : bodies_) world_.removeRigidBody(b.get());
  }
  void step(int n) {
    // With 0 as the limit on substeps, Bullet takes one step of just this length, with no
    // left-over time or interpolation.
    for (int i = 0; i < n; ++i) world_.stepSimulation(1.0f / 60.0f, 0);
  }
  const btTransform& placement(size_t i) const { return bodies_[i]->getWorldTransform(); }
  size_t size() const { return bodies_.size(); }

 private:
  // A mass of 0 makes a body static, and its inertia stays zero. The floor comes through here too,
  // so it is turned like the pieces.
  void add(std::unique_ptr<btCollisionShape> shape, float mass, const btVector3& at) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0.0f) shape->calculateLocalInertia(mass, inertia);
    auto body = std::make_unique<btRigidBody>(
        btRigidBody::btRigidBodyConstructionInfo(mass, nullptr, shape.get(), inertia));
    // Set before the body joins the world, so that its first bounds are worked out in the right
    // place.
    body->setWorldTransform(btTransform(btQuaternion(0.3f * at.y(), 0.2f, 0.1f), at));
    world_.addRigidBody(body.get());
    shapes_.push_back(std::move(shape));
    bodies_.push_back(std::move(body));
  }

  // Members are destroyed from the last to the first: bodies, then the shapes they point to, then
  // the hulls those shapes read, then the world and the parts it was given. Keep this order.
  btDefaultCollisionConfiguration configuration_;
  btCollisionDispatcher dispatcher_;
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld world_;
  std::vector<std::unique_ptr<CollisionHull>> hulls_;
  std::vector<std::unique_ptr<btCollisionShape>> shapes_;
  std::vector<std::unique_ptr<btRigidBody>> bodies_;
};

TEST(HullShapeTest, AHeapComesToRestExactlyWhereItDoesOnBulletsSearch) {
  Heap ours(false);
  Heap bullets(true);
  ours.step(240);
  bullets.step(240);
  int moved = 0;
  // Starts at 1 to skip the floor.
  for (size_t i = 1; i < ours.size(); ++i) {
    const btTransform& a = ours.placement(i);
    const btTransform& b = bullets.placement(i);
    EXPECT_TRUE(same_bits(a.getOrigin(), b.getOrigin())) << "body " << i;
    for (int row = 0; row < 3; ++row) {
      EXPECT_TRUE(same_bits(a.getBasis()[row], b.getBasis()[row])) << "body " << i;
    }
    // The heap fell and piled up: it did collide.
    moved += a.getOrigin().y() < 0.6f + 0.45f * static_cast<float>(i - 1) - 0.5f ? 1 : 0;
  }
  // A piece counts once it lies more than 0.5 below its start. The lowest started at 0.6 and may
  // not drop that far, so not all 36 are asked for.
  EXPECT_GT(moved, 30);
}

}  // namespace
}  // namespace engine::physics_detail
