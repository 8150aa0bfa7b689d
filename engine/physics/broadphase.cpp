#include "engine/physics/broadphase.h"

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <btBulletDynamicsCommon.h>

#include "engine/physics/bullet_hooks.h"
#include "engine/physics/pair_cache.h"

namespace engine::physics_detail {

LayerBroadphase::LayerBroadphase()
    : btDbvtBroadphase(new (btAlignedAlloc(sizeof(LayerPairCache), 16)) LayerPairCache()) {
  m_releasepaircache = true;
}

btScalar LayerBroadphase::excess_padding(const btCollisionObject& object) {
  if (!is_layer_object(object)) return 0.0f;
  // The distance at which a manifold of this object lets go of a point: Bullet's relative
  // threshold, the smaller of the two objects', never more than the global one.
  const btScalar own =
      object.getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold);
  return own < gContactBreakingThreshold ? gContactBreakingThreshold - btMax(own, btScalar(0))
                                         : 0.0f;
}

void LayerBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin,
                              const btVector3& aabbMax, btDispatcher* dispatcher) {
  const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  if (!object || !is_layer_object(*object)) {
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
    return;
  }
  // Bullet's world padded these bounds by its global contact distance (see excess_padding).
  const btScalar excess = excess_padding(*object);
  const btVector3 less(excess, excess, excess);
  // Bullet's tree reads the slack of a moving leaf from one global: this object's for the
  // length of its update, and Bullet's own again before anything else can read it.
  const btScalar bullets_slack = gDbvtMargin;
  gDbvtMargin = kMovingSlack;
  btDbvtBroadphase::setAabb(proxy, aabbMin + less, aabbMax - less, dispatcher);
  gDbvtMargin = bullets_slack;
}

void LayerBroadphase::place_detached_leaf(const btCollisionWorld& world,
                                          btCollisionObject& object) {
  // What btCollisionWorld::updateSingleAabb hands the broadphase, brought down as in setAabb.
  const btCollisionShape& shape = *object.getCollisionShape();
  btVector3 lo, hi;
  shape.getAabb(object.getWorldTransform(), lo, hi);
  const btRigidBody* body = btRigidBody::upcast(&object);
  // A body placed afresh has been where it is since the step before: the same bounds again.
  const bool moved = !(object.getInterpolationWorldTransform() == object.getWorldTransform());
  if (moved && world.getDispatchInfo().m_useContinuous && body &&
      !body->isStaticOrKinematicObject()) {
    btVector3 lo_before, hi_before;
    shape.getAabb(object.getInterpolationWorldTransform(), lo_before, hi_before);
    lo.setMin(lo_before);
    hi.setMax(hi_before);
  }
  const btScalar pad = gContactBreakingThreshold - excess_padding(object);
  const btVector3 padding(pad, pad, pad);
  lo -= padding;
  hi += padding;
  auto* proxy = static_cast<btDbvtProxy*>(object.getBroadphaseHandle());
  proxy->m_aabbMin = lo;
  proxy->m_aabbMax = hi;
  proxy->leaf->volume = btDbvtVolume::FromMM(lo, hi);
}

void stage_list_remove(btDbvtProxy* item, btDbvtProxy*& list) {
  if (item->links[0]) {
    item->links[0]->links[1] = item->links[1];
  } else {
    list = item->links[1];
  }
  if (item->links[1]) item->links[1]->links[0] = item->links[0];
  item->links[0] = item->links[1] = nullptr;
}

void stage_list_append(btDbvtProxy* item, btDbvtProxy*& list) {
  item->links[0] = nullptr;
  item->links[1] = list;
  if (list) list->links[0] = item;
  list = item;
}

}  // namespace engine::physics_detail
