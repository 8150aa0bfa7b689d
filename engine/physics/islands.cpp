#include "engine/physics/islands.h"

#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

namespace engine::physics_detail {

namespace {

bool moving(const btCollisionObject& o) {
  return o.getActivationState() == ACTIVE_TAG || o.getActivationState() == DISABLE_DEACTIVATION;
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
  // Bodies that touch.
  for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
    const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    if (m->getNumContacts() > 0) join(*m->getBody0(), *m->getBody1());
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
