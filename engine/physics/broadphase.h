#pragma once

// The bounds by which the layer's objects meet in Bullet's broadphase.
//
// Bullet pads every object's bounds by one process-wide contact distance (2 cm) and, while it
// moves, by one process-wide slack (5 cm), whatever its size. For a heap of hand-sized pieces
// that makes every piece pair with the pieces two or three places away, and Bullet runs a
// narrowphase test for each such pair at every step. Here a layer object is padded by the
// contact distance its own manifolds keep (Bullet's relative threshold: a small piece keeps
// points a few millimetres apart at most) and a moving one gets a slack of its own; objects
// that are not the layer's keep Bullet's padding.

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

class btCollisionObject;
class btCollisionWorld;

namespace engine::physics_detail {

class LayerBroadphase final : public btDbvtBroadphase {
 public:
  // With a LayerPairCache for its pairs (pair_cache.h), which it frees as Bullet frees its own.
  LayerBroadphase();

  // How far beyond its bounds a moving layer object's tree leaf reaches, so that a body that
  // moves a little does not have its leaf moved at every step.
  static constexpr btScalar kMovingSlack = 0.01f;

  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
               btDispatcher* dispatcher) override;

  // The bounds Bullet's world would give `object` now (its shape where it is, and where it was
  // for a swept body, padded as above), set on its proxy and on its leaf, which must be out of
  // the tree: the leaf then goes back in already where the object is.
  void place_detached_leaf(const btCollisionWorld& world, btCollisionObject& object);

 private:
  // What Bullet's padding of `object`'s bounds is brought down by.
  static btScalar excess_padding(const btCollisionObject& object);
};

// The broadphase's lists of proxies by the stage at which they last moved.
void stage_list_remove(btDbvtProxy* item, btDbvtProxy*& list);
void stage_list_append(btDbvtProxy* item, btDbvtProxy*& list);

}  // namespace engine::physics_detail
