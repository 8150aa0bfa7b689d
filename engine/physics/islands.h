#pragma once

// Which bodies Bullet simulates, and puts to sleep, together: its simulation islands.
//
// Bullet joins two bodies into one island whenever their bounds overlap, touching or not, and
// an island sleeps only when every body in it has been slow for its sleeping time. In a heap of
// debris every piece's bounds overlap a neighbour's, so the whole floor of a broken room is one
// island, and one piece slipping off the far end of it keeps every other piece awake. Here calm
// bodies (slow for their sleeping time) join only where they touch, a contact point in their
// manifold, so that a calm part of a heap sleeps on its own; a moving body joins everything
// its bounds overlap, as in Bullet, so that what it reaches, or leaves without support, wakes.

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

namespace engine::physics_detail {

class ContactIslands final : public btSimulationIslandManager {
 public:
  void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override;
};

}  // namespace engine::physics_detail
