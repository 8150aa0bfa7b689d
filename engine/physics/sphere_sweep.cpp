/*
 * Finds the solid collider a ball touches, at rest or along a line, by querying Bullet with a
 * temporary sphere that is never added to the world. Filtering has two stages: needsCollision
 * drops whole Bullet objects before the costly exact test, and counted then judges the one
 * collider a contact belongs to. sphere_sweep begins with sphere_overlaps at its origin, which
 * also flushes pending physics changes on behalf of the cast that follows.
 */
#include "engine/physics/sphere_sweep.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_internal.h"

namespace engine {

using namespace physics_detail;

namespace {

// Bullet needs a shape with some size; this is far below anything a level holds.
constexpr float kSmallestRadius = 1e-3f;

// An object counts as under itself. A null object or root gives false.
bool under(const Object* object, const Object* root) {
  for (const Object* o = object; o; o = o->parent()) {
    if (o == root) return true;
  }
  return false;
}

// The collider a Bullet object (and a compound's child) stands for, unless it does not count.
PhysicsWorld::ColliderState* counted(const PhysicsWorld& world, const btCollisionObject* o,
                                     int child, const Object* ignore) {
  if (!o->hasContactResponse()) return nullptr;  // a trigger
  PhysicsWorld::ColliderState* s = world.collider_of(o, child);
  // The field is read as well as Bullet's flag, because a change to it reaches Bullet only later;
  // a collider just made a trigger stops counting at once.
  if (!s || !s->collider || s->collider->is_trigger) return nullptr;
  if (ignore && under(s->host, ignore)) return nullptr;
  return s;
}

// Whether every collider a Bullet object stands for is under `ignore`. Asked before Bullet's
// narrowphase, because a query that starts inside the ignored object (a camera's sweep from the
// character it follows) would otherwise pay for a penetration solve against it every time.
bool wholly_ignored(const PhysicsWorld& world, const btCollisionObject* o, const Object* ignore) {
  if (!ignore) return false;
  const PhysicsWorld::ColliderState* s = world.collider_of(o, -1);
  if (!s || !under(s->host, ignore)) return false;
  const btCollisionShape* shape = o->getCollisionShape();
  if (!shape->isCompound()) return true;
  const int parts = static_cast<const btCompoundShape*>(shape)->getNumChildShapes();
  // The parts of a compound can sit on different objects. If only one of two is under `ignore`,
  // the body must still be tested, or the other part would let the ball through; counted drops the
  // ignored part later.
  for (int i = 0; i < parts; ++i) {
    const PhysicsWorld::ColliderState* part = world.collider_of(o, i);
    if (part && !under(part->host, ignore)) return false;
  }
  return true;
}

// For a compound, Bullet passes the child's index in m_triangleIndex. On a plain mesh the same
// field numbers a triangle, so it must not be used as a child there.
int child_of(const btCollisionObject* o, const btCollisionWorld::LocalShapeInfo* info) {
  return info && o->getCollisionShape()->isCompound() ? info->m_triangleIndex : -1;
}

struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
  SweepCallback(const PhysicsWorld& world, const Object* ignore, const btVector3& from,
                const btVector3& to)
      : ClosestConvexResultCallback(from, to), world_(world), ignore_(ignore) {
    // The filter works both ways: the other side must be in a solid group, and its own mask must
    // accept the character group.
    m_collisionFilterGroup = kCharacterGroup;
    m_collisionFilterMask = kSolidGroups;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!o->hasContactResponse() || wholly_ignored(world_, o, ignore_)) return false;
    return ClosestConvexResultCallback::needsCollision(proxy);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
    // The returned fraction is how far Bullet goes on looking. Handing back the current one for a
    // hit that does not count keeps what lies behind it in play: an ignored hit at 0.2 leaves the
    // limit at 1, so a wall at 0.6 is still found.
    if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
    const btCollisionObject* o = r.m_hitCollisionObject;
    PhysicsWorld::ColliderState* s = counted(world_, o, child_of(o, r.m_localShapeInfo), ignore_);
    if (!s) return m_closestHitFraction;
    // Set together with the base class's record, so that the collider, point and normal come from
    // the same hit.
    hit = s;
    return ClosestConvexResultCallback::addSingleResult(r, normal_in_world);
  }
  const PhysicsWorld& world_;
  const Object* ignore_;
  PhysicsWorld::ColliderState* hit = nullptr;
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  OverlapCallback(const PhysicsWorld& world, const Object* ignore, const btCollisionObject* probe)
      : world_(world), ignore_(ignore), probe_(probe) {
    m_collisionFilterGroup = kCharacterGroup;
    m_collisionFilterMask = kSolidGroups;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!o->hasContactResponse() || wholly_ignored(world_, o, ignore_)) return false;
    return ContactResultCallback::needsCollision(proxy);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int index_a,
                           const btCollisionObjectWrapper* b, int, int index_b) override {
    // Bullet also reports pairs that are merely close; only a negative distance is an overlap.
    // Once a collider is found, later contacts are passed over.
    if (hit || cp.getDistance() >= 0.0f) return 0;
    // Bullet may hand over the pair in either order, so the probe is told apart by its address,
    // and the child index is taken from the other side.
    const bool probe_first = a->getCollisionObject() == probe_;
    const btCollisionObject* other =
        probe_first ? b->getCollisionObject() : a->getCollisionObject();
    const int child =
        other->getCollisionShape()->isCompound() ? (probe_first ? index_b : index_a) : -1;
    // Null for a contact that does not count, which leaves the search open for the next one.
    hit = counted(world_, other, child, ignore_);
    return 0;
  }
  const PhysicsWorld& world_;
  const Object* ignore_;
  const btCollisionObject* probe_;
  PhysicsWorld::ColliderState* hit = nullptr;
};

}  // namespace

bool sphere_overlaps(World& world, const Vec3& centre, float radius, const Object* ignore,
                     Collider** out) {
  if (!finite(centre) || !finite(radius)) return false;
  PhysicsWorld& physics = PhysicsWorld::of(world);
  // Brings in pending changes first, so that the query does not run against outdated colliders.
  physics.flush();
  btSphereShape shape(std::max(radius, kSmallestRadius));
  btCollisionObject probe;
  probe.setCollisionShape(&shape);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), to_bt(centre)));
  OverlapCallback cb(physics, ignore, &probe);
  physics.bullet().contactTest(&probe, cb);
  // `out` is left untouched when nothing is found.
  if (!cb.hit) return false;
  if (out) *out = cb.hit->collider;
  return true;
}

bool sphere_sweep(World& world, const Vec3& origin, float radius, const Vec3& direction,
                  float max_distance, const Object* ignore, SweepHit* out) {
  // Written as a negation so that a NaN distance is refused too. An infinite one passes and is cut
  // to the reach below.
  if (!finite(origin) || !finite(direction) || !finite(radius) || !(max_distance > 0.0f)) {
    return false;
  }
  const float length = glm::length(direction);
  if (!(length > 1e-12f)) return false;
  // Only the heading is kept: a direction of (0, 0, 5) with a maximum distance of 10 sweeps 10
  // metres, not 50.
  const Vec3 dir = direction / length;
  radius = std::max(radius, kSmallestRadius);
  // A sweep that starts inside something reports nothing of it: Bullet's casts look for the
  // moment the shapes begin to touch.
  Collider* touching = nullptr;
  if (sphere_overlaps(world, origin, radius, ignore, &touching)) {
    if (out) {
      *out = SweepHit{};
      out->collider = touching;
      out->object = &touching->object();
      out->point = origin;
      // The overlap test yields no surface normal, so the one given faces straight back along the
      // sweep. The distance stays at the 0 set by the reset.
      out->normal = -dir;
    }
    return true;
  }
  PhysicsWorld& physics = PhysicsWorld::of(world);
  // An endless sweep ends a long way past anything a level holds.
  const float reach = std::min(max_distance, 1.0e4f);
  const btVector3 from = to_bt(origin);
  const btVector3 to = from + to_bt(dir) * reach;
  btSphereShape shape(radius);
  SweepCallback cb(physics, ignore, from, to);
  physics.bullet().convexSweepTest(&shape, btTransform(btQuaternion::getIdentity(), from),
                                   btTransform(btQuaternion::getIdentity(), to), cb, 0.0f);
  if (!cb.hasHit() || !cb.hit) return false;
  if (out) {
    out->collider = cb.hit->collider;
    out->object = &cb.hit->collider->object();
    out->point = to_vec(cb.m_hitPointWorld);
    out->normal = to_vec(cb.m_hitNormalWorld.safeNormalize());
    // The fraction is a share of the whole path, whose length is the reach because dir has unit
    // length: 0.25 of 8 metres is 2.
    out->distance = cb.m_closestHitFraction * reach;
  }
  return true;
}

}  // namespace engine
