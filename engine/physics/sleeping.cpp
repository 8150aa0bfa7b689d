#include "engine/physics/sleeping.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <bit>
#include <limits>

#include "engine/physics/bullet_hooks.h"

namespace engine::physics_detail {

namespace {

// The step by which a body's slow time grows: the real one for Bullet's 2 s, more for a
// shorter time of its own.
btScalar counted_step(const btRigidBody& body, btScalar step) {
  if (!is_layer_object(body)) return step;
  // The bits of the float keep_sleep_time stored; a body it never saw counts as Bullet does.
  const float own = std::bit_cast<float>(body.getUserIndex2());
  if (!(own >= 0.0f) || own == std::numeric_limits<float>::infinity()) return step;
  return step * gDeactivationTime / std::max(own, 1e-6f);
}

}  // namespace

void keep_sleep_time(btRigidBody& body, float seconds) {
  body.setUserIndex2(std::bit_cast<int>(seconds));
}

void update_activation_state(btAlignedObjectArray<btRigidBody*>& bodies, btScalar step) {
  for (int i = 0; i < bodies.size(); ++i) {
    btRigidBody* body = bodies[i];
    if (!body) continue;
    body->updateDeactivation(counted_step(*body, step));
    if (!body->wantsSleeping()) {
      if (body->getActivationState() != DISABLE_DEACTIVATION) {
        body->setActivationState(ACTIVE_TAG);
      }
      continue;
    }
    if (body->isStaticOrKinematicObject()) {
      body->setActivationState(ISLAND_SLEEPING);
      continue;
    }
    // Ready to sleep; its island decides when everything in it is.
    if (body->getActivationState() == ACTIVE_TAG) body->setActivationState(WANTS_DEACTIVATION);
    if (body->getActivationState() == ISLAND_SLEEPING) {
      body->setLinearVelocity(btVector3(0, 0, 0));
      body->setAngularVelocity(btVector3(0, 0, 0));
    }
  }
}

}  // namespace engine::physics_detail
