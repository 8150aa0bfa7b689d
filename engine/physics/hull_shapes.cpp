#include "engine/physics/hull_shapes.h"

#include <LinearMath/btConvexHullComputer.h>

#include <emmintrin.h>

#include <algorithm>
#include <limits>

namespace engine::physics_detail {

namespace {

void fill_quads(CollisionHull& hull) {
  const int count = hull.points.size();
  hull.quads.resize((count + 3) / 4);
  for (int i = 0; i < hull.quads.size() * 4; ++i) {
    const btVector3& p = hull.points[i < count ? i : 0];
    PointQuad& q = hull.quads[i / 4];
    q.x[i % 4] = p.x();
    q.y[i % 4] = p.y();
    q.z[i % 4] = p.z();
  }
}

}  // namespace

bool build_collision_hull(const Vec3* vertices, size_t count, CollisionHull& out) {
  out.points.clear();
  out.quads.clear();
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
  fill_quads(out);
  // A thin mesh is moved in by less than the margin (half its thickness at most) and keeps that
  // as its margin.
  btConvexHullComputer inner;
  const btScalar moved =
      inner.compute(&out.points[0].x(), sizeof(btVector3), out.points.size(), kHullMargin, 0.5f);
  if (moved <= 0.0f || inner.vertices.size() < 4) return true;
  out.points = inner.vertices;
  out.margin = moved;
  fill_quads(out);
  return true;
}

HullShape::HullShape(const CollisionHull& hull, const btVector3& scaling, btScalar min_margin,
                     bool bullets_search)
    : btConvexHullShape(&hull.points[0].x(), 1, sizeof(btVector3)) {
  if (!bullets_search && hull.quads.size() * 4 >= hull.points.size()) {
    quads_ = &hull.quads[0];
    quad_count_ = hull.quads.size();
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
  if (!quads_) return btConvexHullShape::localGetSupportingVertexWithoutMargin(direction);
  // As Bullet: the direction is scaled instead of every point, and each point's weight is
  // x*dx + y*dy + z*dz added left to right, so that ties and roundings come out the same.
  const btVector3 d = direction * getLocalScalingNV();
  const __m128 dx = _mm_set1_ps(d.x());
  const __m128 dy = _mm_set1_ps(d.y());
  const __m128 dz = _mm_set1_ps(d.z());
  // Each lane keeps the first of its points that weighs most; a lane that has found nothing
  // (a direction that is not a number) keeps point 0, which is what Bullet falls back to.
  __m128 best = _mm_set1_ps(-std::numeric_limits<float>::infinity());
  __m128i best_index = _mm_setzero_si128();
  __m128i index = _mm_setr_epi32(0, 1, 2, 3);
  const __m128i four = _mm_set1_epi32(4);
  for (int q = 0; q < quad_count_; ++q) {
    const PointQuad& p = quads_[q];
    const __m128 weight =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_load_ps(p.x), dx), _mm_mul_ps(_mm_load_ps(p.y), dy)),
                   _mm_mul_ps(_mm_load_ps(p.z), dz));
    const __m128 more = _mm_cmpgt_ps(weight, best);
    const __m128i more_i = _mm_castps_si128(more);
    best = _mm_or_ps(_mm_and_ps(more, weight), _mm_andnot_ps(more, best));
    best_index = _mm_or_si128(_mm_and_si128(more_i, index), _mm_andnot_si128(more_i, best_index));
    index = _mm_add_epi32(index, four);
  }
  alignas(16) float weights[4];
  alignas(16) int indices[4];
  _mm_store_ps(weights, best);
  _mm_store_si128(reinterpret_cast<__m128i*>(indices), best_index);
  // The first point overall is the lowest index among the lanes that reached the most. A padding
  // copy of point 0 can lead its lane, but then lane 0 reaches as much with point 0 itself.
  int at = indices[0];
  float most = weights[0];
  for (int lane = 1; lane < 4; ++lane) {
    if (weights[lane] > most || (weights[lane] == most && indices[lane] < at)) {
      most = weights[lane];
      at = indices[lane];
    }
  }
  return getUnscaledPoints()[at] * getLocalScalingNV();
}

void HullShape::getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const {
  // Three dot products a point, the cost of one of the support searches that every collision
  // test with the hull makes many of.
  const btMatrix3x3& basis = t.getBasis();
  const btVector3& scaling = getLocalScalingNV();
  const btVector3* points = getUnscaledPoints();
  btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
  btVector3 hi(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
  for (int i = 0; i < getNumPoints(); ++i) {
    const btVector3 p = basis * (points[i] * scaling);
    lo.setMin(p);
    hi.setMax(p);
  }
  const btScalar m = getMargin();
  const btVector3 margin(m, m, m);
  aabbMin = t.getOrigin() + lo - margin;
  aabbMax = t.getOrigin() + hi + margin;
}

}  // namespace engine::physics_detail
