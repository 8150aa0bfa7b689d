#pragma once

// The convex hulls that mesh colliders on moving bodies collide as: the points made once per
// mesh, and the Bullet shape that a body is given on them.
//
// Bullet collides a hull as its points grown by a margin, so the points are the mesh's hull
// with its faces moved in by that margin: a body then collides as its mesh looks, and pieces
// cut to fit one another meet face to face instead of overlapping by twice the margin.
//
// Moving the faces in splits each corner where more than three faces meet into a few points
// millimetres apart (a debris piece of 20 corners has about 42 points). Keeping one point of
// each such cluster was tried: it saves a tenth of a break's work, and the raw Bullet peer's
// share just as much, but it moves where debris comes to rest, enough to leave the example
// player stuck behind pieces it used to pass; so hulls keep every point.

#include <btBulletDynamicsCommon.h>

#include <cstddef>
#include <memory>

#include "engine/core/math.h"
#include "engine/physics/hull_search.h"

namespace engine::physics_detail {

struct CollisionHull {
  btAlignedObjectArray<btVector3> points;
  // The points again, for the search for the furthest of them (hull_search.h).
  btAlignedObjectArray<PointOctet> octets;
  // How far the faces were moved in: the margin to give a body of unit scale.
  btScalar margin = 0.0f;
};

// The margin hulls are built for; a mesh thinner than twice it keeps a thinner one.
inline constexpr btScalar kHullMargin = 0.02f;

// The hull of `count` vertices, moved in as above. False when the vertices span no volume.
bool build_collision_hull(const Vec3* vertices, size_t count, CollisionHull& out);

// A convex hull shape whose bounds are those of its points where the body is turned, rather
// than the turned box of its resting bounds (up to 1.7 times as long on a side), so that a
// heap of turned pieces pairs only with what it nearly touches.
// Its size is fixed when it is made (a collider that changes size gets a new shape), so the
// radius Bullet asks for at every bounds update and every new manifold is worked out once.
//
// The shape reads the hull's points where they are rather than copying them, so every body
// of one mesh reads the same few cache lines: twenty barrels that break at once bring back
// thousands of pieces of a hundred-odd meshes, and a copy each made the break wait on memory.
// The hull must outlive the shape and keep its points unchanged.
//
// Most of a break's work is the support search of collision tests between pieces that have just
// come apart: the point of the hull furthest along a direction. Bullet's search weighs one point
// at a time; this one weighs four or eight at once (hull_search.h) and finds the same point, so
// bodies move exactly as they would on Bullet's. Bullet looks for its own search by shape type,
// so the shape calls itself a custom polyhedron to be asked through the virtual call.
// `bullets_search` keeps Bullet's type and search, for measuring against Bullet itself.
class HullShape final : public btConvexHullShape {
 public:
  HullShape(const CollisionHull& hull, const btVector3& scaling, btScalar min_margin,
            bool bullets_search = false);
  void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override;
  btVector3 localGetSupportingVertexWithoutMargin(const btVector3& direction) const override;
  btScalar getAngularMotionDisc() const override { return angular_motion_disc_; }
  // Bullet's inertia of the hull, kept for the last mass asked: a pooled piece is given its mass
  // again each time it comes back, and working it out walks every point.
  void calculateLocalInertia(btScalar mass, btVector3& inertia) const override;
  // The inertia depends on the size and the margin too: a change of either forgets it.
  void setLocalScaling(const btVector3& scaling) override {
    btConvexHullShape::setLocalScaling(scaling);
    has_inertia_ = false;
  }
  void setMargin(btScalar margin) override {
    btConvexHullShape::setMargin(margin);
    has_inertia_ = false;
  }

 private:
  btScalar angular_motion_disc_ = 0.0f;
  // Null when Bullet searches.
  const PointOctet* octets_ = nullptr;
  int octet_count_ = 0;
  mutable bool has_inertia_ = false;
  mutable btScalar inertia_mass_ = 0.0f;
  mutable btVector3 inertia_{0, 0, 0};
};

}  // namespace engine::physics_detail
