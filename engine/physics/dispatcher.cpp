#include "engine/physics/dispatcher.h"

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

namespace engine::physics_detail {

void LayerDispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* pairs,
                                                const btDispatcherInfo& info,
                                                btDispatcher* dispatcher) {
  // Bullet sorts the pairs first when asked to; its own pass keeps that.
  if (info.m_deterministicOverlappingPairs || dispatcher != this) {
    btCollisionDispatcher::dispatchAllCollisionPairs(pairs, info, dispatcher);
    return;
  }
  btNearCallback near = getNearCallback();
  btBroadphasePairArray& table = pairs->getOverlappingPairArray();
  // The size read again each time, as Bullet's pass reads it: a callback may add pairs.
  for (int i = 0; i < table.size(); ++i) {
    btBroadphasePair& pair = table[i];
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    // Where needsCollision would say no for both asleep (or out of the simulation).
    if (!a->isActive() && !b->isActive()) continue;
    near(pair, *this, info);
  }
}

}  // namespace engine::physics_detail
