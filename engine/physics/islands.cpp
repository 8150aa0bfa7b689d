#include "engine/physics/islands.h"

#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "engine/physics/bullet_hooks.h"

namespace engine::physics_detail {

namespace {

bool moving(const btCollisionObject& o) {
  return o.getActivationState() == ACTIVE_TAG || o.getActivationState() == DISABLE_DEACTIVATION;
}

// A layer body that gravity pulls and that takes part in its island's sleep; a raw Bullet
// world's bodies keep Bullet's rule.
bool can_fly(const btCollisionObject& o) {
  if (o.isStaticOrKinematicObject() || !is_layer_object(o)) return false;
  const int state = o.getActivationState();
  if (state != ACTIVE_TAG && state != WANTS_DEACTIVATION) return false;
  const btRigidBody* body = btRigidBody::upcast(&o);
  return body && body->getGravity().length2() > btScalar(0);
}

}  // namespace

void ContactIslands::updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) {
  // Numbered as Bullet's own pass numbers them (their island tags index the union-find; static
  // and kinematic bodies have none). Bullet's pass would then join everything by overlapping
  // bounds, a walk over every pair a step that these joins would only undo.
  btCollisionObjectArray& objects = world->getCollisionObjectArray();
  // Whether each object (by its place in the world's array) touches something solid this step;
  // grown with the world's array itself, so that it grows only when Bullet's does.
  if (touching_.size() < objects.capacity()) touching_.resize(objects.capacity());
  int index = 0;
  // Whether any body is awake and could be in flight: in a world at rest there is none, and the
  // passes for flight below are skipped.
  bool any_awake = false;
  // Whether any body moves, here or once the flight pass below has set it moving: only a moving
  // body joins by bounds, so without one the walk over the pairs below would join nothing.
  bool any_moving = false;
  for (int i = 0; i < objects.size(); ++i) {
    btCollisionObject& o = *objects[i];
    if (!o.isStaticOrKinematicObject()) {
      o.setIslandTag(index++);
      const int state = o.getActivationState();
      any_awake |= state == ACTIVE_TAG || state == WANTS_DEACTIVATION;
      any_moving |= moving(o);
    }
    o.setCompanionId(-1);
    o.setHitFraction(btScalar(1.0));
    touching_[i] = 0;
  }
  initUnionFind(index);
  btUnionFind& islands = getUnionFind();
  auto join = [&](const btCollisionObject& a, const btCollisionObject& b) {
    if (a.mergesSimulationIslands() && b.mergesSimulationIslands()) {
      islands.unite(a.getIslandTag(), b.getIslandTag());
    }
  };
  // Bodies that touch. A sensor touches nothing: a piece falling through one is in flight.
  const int count = objects.size();
  auto touches = [&](const btCollisionObject& o) {
    const int at = o.getWorldArrayIndex();
    if (static_cast<unsigned>(at) < static_cast<unsigned>(count)) touching_[at] = 1;
  };
  // The array read once: through the dispatcher, each manifold cost two virtual calls.
  btPersistentManifold* const* manifolds = dispatcher->getInternalManifoldPointer();
  const int manifold_count = dispatcher->getNumManifolds();
  for (int i = 0; i < manifold_count; ++i) {
    const btPersistentManifold* m = manifolds[i];
    if (m->getNumContacts() == 0) continue;
    const btCollisionObject& a = *m->getBody0();
    const btCollisionObject& b = *m->getBody1();
    join(a, b);
    if (any_awake && a.hasContactResponse() && b.hasContactResponse()) {
      touches(a);
      touches(b);
    }
  }
  // In flight: its slow time starts again, and it moves, before anything below reads either.
  for (int i = 0; any_awake && i < count; ++i) {
    if (touching_[i]) continue;
    btCollisionObject& o = *objects[i];
    if (!can_fly(o)) continue;
    o.setDeactivationTime(btScalar(0));
    o.setActivationState(ACTIVE_TAG);
    any_moving = true;
  }
  // A moving body and everything its bounds overlap, as Bullet joins them: a piece asleep on
  // one that slides out from under it has lost its contact by the time this runs, and must
  // still wake to fall.
  if (!any_moving) return;
  btOverlappingPairCache& cache = *world->getPairCache();
  const btBroadphasePair* pairs = cache.getOverlappingPairArrayPtr();
  const int pair_count = cache.getNumOverlappingPairs();
  for (int i = 0; i < pair_count; ++i) {
    const btBroadphasePair& pair = pairs[i];
    const auto& a = *static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto& b = *static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (moving(a) || moving(b)) join(a, b);
  }
}

}  // namespace engine::physics_detail
