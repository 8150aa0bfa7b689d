/*
 * Finds the closest collider a ray meets. The free function forwards to the world's PhysicsWorld,
 * whose raycast checks the input, flushes pending changes, cuts the ray to a finite segment and
 * hands it to Bullet. RayCallback sees each candidate hit, turns it into a ColliderState and drops
 * those that contain the origin; the survivor with the smallest fraction fills the RaycastHit.
 */
#include "engine/physics/raycast.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_internal.h"

namespace engine {

using namespace physics_detail;

bool raycast(World& world, const Vec3& origin, const Vec3& direction, float max_distance,
             RaycastHit* out) {
  return PhysicsWorld::of(world).raycast(origin, direction, max_distance, out);
}

namespace {

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
  RayCallback(const PhysicsWorld& world, const btVector3& from, const btVector3& to)
      : ClosestRayResultCallback(from, to), world_(world) {}

  // A rejected hit returns the fraction unchanged, so Bullet keeps looking behind it as if nothing
  // were there. An accepted one is stored in `hit` just before the base class records its
  // fraction, point and normal, which keeps them in step.
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
    if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
    const btCollisionObject* o = r.m_collisionObject;
    int child = -1;
    // For a convex child of a compound, Bullet passes the child's index in m_triangleIndex; -1
    // stands for the object as a whole.
    if (r.m_localShapeInfo && o->getCollisionShape()->isCompound()) {
      child = r.m_localShapeInfo->m_triangleIndex;
    }
    PhysicsWorld::ColliderState* s = hit_state(o, child);
    if (!s || contains_origin(*s, o, child)) return m_closestHitFraction;
    hit = s;
    return ClosestRayResultCallback::addSingleResult(r, normal_in_world);
  }

  PhysicsWorld::ColliderState* hit_state(const btCollisionObject* o, int child) const {
    return world_.collider_of(o, child);
  }
  // Treats the origin as a sphere of radius zero: a negative signed distance to the shape means it
  // lies inside. Non-convex shapes answer false here.
  bool contains_origin(const PhysicsWorld::ColliderState& s, const btCollisionObject* o,
                       int child) const {
    const btCollisionShape* shape = s.shape.get();
    if (!shape || !shape->isConvex()) return false;
    btTransform t = o->getWorldTransform();
    if (child >= 0 && o->getCollisionShape()->isCompound()) {
      auto* compound = static_cast<const btCompoundShape*>(o->getCollisionShape());
      if (child < compound->getNumChildShapes()) t = t * compound->getChildTransform(child);
    }
    btGjkEpaSolver2::sResults results;
    return btGjkEpaSolver2::SignedDistance(
               m_rayFromWorld, 0.0f, static_cast<const btConvexShape*>(shape), t, results) < 0.0f;
  }

  const PhysicsWorld& world_;
  PhysicsWorld::ColliderState* hit = nullptr;
};

}  // namespace

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float max_distance,
                           RaycastHit* out) {
  // Written as a negated comparison so that a NaN distance is refused too, while infinity passes.
  if (!finite(origin) || !finite(direction) || !(max_distance > 0.0f)) return false;
  const float length = glm::length(direction);
  if (!(length > 1e-12f)) return false;
  const Vec3 dir = direction / length;
  flush();
  // Bullet needs an end point: an endless ray ends where the world's contents do.
  btVector3 lo, hi;
  broadphase_->getBroadphaseAabb(lo, hi);
  const btVector3 o = to_bt(origin);
  const btVector3 far_corner = (lo - o).absolute();
  const btVector3 far_corner2 = (hi - o).absolute();
  // Takes the larger distance on each axis: with bounds (-10,0,-10) to (10,5,10) and origin
  // (20,0,0) that is (30,5,10), length about 32, so reach is about 33.
  const float reach_of_world = btVector3(std::max(far_corner.x(), far_corner2.x()),
                                         std::max(far_corner.y(), far_corner2.y()),
                                         std::max(far_corner.z(), far_corner2.z()))
                                   .length() +
                               1.0f;
  const float reach = std::min(max_distance, reach_of_world);
  const btVector3 to = o + to_bt(dir) * reach;
  RayCallback cb(*this, o, to);
  // From inside a closed triangle mesh, its inner faces are not in the way.
  cb.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
  cb.m_collisionFilterGroup = kAllGroups;
  cb.m_collisionFilterMask = kAllGroups;
  dynamics_->rayTest(o, to, cb);
  if (!cb.hasHit() || !cb.hit) return false;
  if (out) {
    ColliderState& s = *cb.hit;
    out->collider = s.collider;
    out->rigid_body = s.owner ? s.owner->component : nullptr;
    out->object = &s.collider->object();
    out->point = to_vec(cb.m_hitPointWorld);
    out->normal = to_vec(cb.m_hitNormalWorld.normalized());
    // The fraction runs over the shortened segment, not max_distance: 0.25 of a reach of 40 is 10.
    out->distance = cb.m_closestHitFraction * reach;
  }
  return true;
}

}  // namespace engine
