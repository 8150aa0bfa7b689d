#pragma once

// Bullet's narrowphase dispatcher, with its pass over the pair table made cheap for bodies asleep.
//
// Each step Bullet hands every pair of the table to its near callback, which finds through two
// calls that both bodies sleep and does nothing. A heap at rest is thousands of such pairs, and
// those calls were a fifth of its step. The pass here reads the two bodies' states itself and
// hands the callback only the pairs with a body awake, in the table's order, as Bullet would.

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>

namespace engine::physics_detail {

class LayerDispatcher final : public btCollisionDispatcher {
 public:
  using btCollisionDispatcher::btCollisionDispatcher;

  void dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                 btDispatcher* dispatcher) override;
};

}  // namespace engine::physics_detail
