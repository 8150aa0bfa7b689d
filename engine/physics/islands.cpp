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
  int index = 0;
  for (int i = 0; i < objects.size(); ++i) {
    btCollisionObject& o = *objects[i];
    if (!o.isStaticOrKinematicObject()) o.setIslandTag(index++);
    o.setCompanionId(-1);
    o.setHitFraction(btScalar(1.0));
  }
  initUnionFind(index);
  btUnionFind& islands = getUnionFind();
  auto join = [&](const btCollisionObject& a, const btCollisionObject& b) {
    if (a.mergesSimulationIslands() && b.mergesSimulationIslands()) {
      islands.unite(a.getIslandTag(), b.getIslandTag());
    }
  };
  // Bodies that touch. A sensor touches nothing: a piece falling through one is in flight.
  // Grown with the world's array itself, so that it grows only when Bullet's does.
  if (touching_.size() < objects.capacity()) touching_.resize(objects.capacity());
  for (int i = 0; i < objects.size(); ++i) touching_[i] = 0;
  for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
    const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    if (m->getNumContacts() == 0) continue;
    const btCollisionObject& a = *m->getBody0();
    const btCollisionObject& b = *m->getBody1();
    join(a, b);
    if (a.hasContactResponse() && b.hasContactResponse()) {
      for (const btCollisionObject* o : {&a, &b}) {
        const int at = o->getWorldArrayIndex();
        if (at >= 0 && at < objects.size()) touching_[at] = 1;
      }
    }
  }
  // In flight: its slow time starts again, and it moves, before anything below reads either.
  for (int i = 0; i < objects.size(); ++i) {
    btCollisionObject& o = *objects[i];
    if (touching_[i] || !can_fly(o)) continue;
    o.setDeactivationTime(btScalar(0));
    o.setActivationState(ACTIVE_TAG);
  }
  // A moving body and everything its bounds overlap, as Bullet joins them: a piece asleep on
  // one that slides out from under it has lost its contact by the time this runs, and must
  // still wake to fall.
  btOverlappingPairCache& pairs = *world->getPairCache();
  for (int i = 0; i < pairs.getNumOverlappingPairs(); ++i) {
    const btBroadphasePair& pair = pairs.getOverlappingPairArrayPtr()[i];
    const auto& a = *static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto& b = *static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (moving(a) || moving(b)) join(a, b);
  }
}

}  // namespace engine::physics_detail
