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
//
// A layer body that falls under gravity and touches nothing (no contact point with anything
// solid) is in flight, never at rest, however slow it is at the top of its arc: its slow time
// starts again and it counts as moving. So a short sleeping time cannot freeze a piece thrown
// up in the air; Bullet's rule alone would, once the time is shorter than the one the piece
// spends below its speed threshold there.

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <LinearMath/btAlignedObjectArray.h>

namespace engine::physics_detail {

class ContactIslands final : public btSimulationIslandManager {
 public:
  void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override;

 private:
  // Whether each object touches something solid this step (updateActivationState).
  btAlignedObjectArray<unsigned char> touching_;
};

}  // namespace engine::physics_detail
