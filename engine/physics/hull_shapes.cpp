#include "engine/physics/hull_shapes.h"

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>

namespace engine::physics_detail {

bool build_collision_hull(const Vec3* vertices, size_t count, CollisionHull& out) {
  out.points.clear();
  out.octets.clear();
  out.margin = kHullMargin;
  if (count == 0) return false;
  btConvexHullShape outer;
  for (size_t i = 0; i < count; ++i) {
    outer.addPoint(btVector3(vertices[i].x, vertices[i].y, vertices[i].z), false);
  }
  outer.recalcLocalAabb();
  outer.optimizeConvexHull();
  for (int i = 0; i < outer.getNumPoints(); ++i) out.points.push_back(outer.getUnscaledPoints()[i]);
  if (out.points.size() == 0) return false;
  fill_octets(out.points, out.octets);
  // A thin mesh is moved in by less than the margin (half its thickness at most) and keeps that
  // as its margin.
  btConvexHullComputer inner;
  const btScalar moved =
      inner.compute(&out.points[0].x(), sizeof(btVector3), out.points.size(), kHullMargin, 0.5f);
  if (moved <= 0.0f || inner.vertices.size() < 4) return true;
  out.points = inner.vertices;
  out.margin = moved;
  fill_octets(out.points, out.octets);
  return true;
}

HullShape::HullShape(const CollisionHull& hull, const btVector3& scaling, btScalar min_margin,
                     bool bullets_search)
    : btConvexHullShape(&hull.points[0].x(), 1, sizeof(btVector3)) {
  if (!bullets_search && hull.octets.size() * 8 >= hull.points.size()) {
    octets_ = &hull.octets[0];
    octet_count_ = hull.octets.size();
    m_shapeType = CUSTOM_POLYHEDRAL_SHAPE_TYPE;
  }
  // Bullet only reads the points of a shape it was given (and frees only what it allocated), so
  // the array can stand on the hull's own; setting the scaling works the bounds out again from
  // all of them.
  const int count = hull.points.size();
  m_unscaledPoints.initializeFromBuffer(const_cast<btVector3*>(&hull.points[0]), count, count);
  setLocalScaling(scaling);
  setMargin(std::max(hull.margin * std::min({scaling.x(), scaling.y(), scaling.z()}), min_margin));
  angular_motion_disc_ = btConvexHullShape::getAngularMotionDisc();
}

void HullShape::calculateLocalInertia(btScalar mass, btVector3& inertia) const {
  if (!has_inertia_ || inertia_mass_ != mass) {
    btConvexHullShape::calculateLocalInertia(mass, inertia_);
    inertia_mass_ = mass;
    has_inertia_ = true;
  }
  inertia = inertia_;
}

btVector3 HullShape::localGetSupportingVertexWithoutMargin(const btVector3& direction) const {
  if (!octets_) return btConvexHullShape::localGetSupportingVertexWithoutMargin(direction);
  // As Bullet: the direction is scaled rather than every point.
  const btVector3& scaling = getLocalScalingNV();
  return getUnscaledPoints()[furthest_point(octets_, octet_count_, direction * scaling)] * scaling;
}

void HullShape::getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const {
  // Three dot products a point, the cost of one of the support searches that every collision
  // test with the hull makes many of.
  const btMatrix3x3& basis = t.getBasis();
  const btVector3& scaling = getLocalScalingNV();
  btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
  btVector3 hi(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
  if (octets_) {
    turned_bounds(octets_, octet_count_, basis, scaling, lo, hi);
  } else {
    const btVector3* points = getUnscaledPoints();
    for (int i = 0; i < getNumPoints(); ++i) {
      const btVector3 p = basis * (points[i] * scaling);
      lo.setMin(p);
      hi.setMax(p);
    }
  }
  const btScalar m = getMargin();
  const btVector3 margin(m, m, m);
  aabbMin = t.getOrigin() + lo - margin;
  aabbMax = t.getOrigin() + hi + margin;
}

}  // namespace engine::physics_detail
