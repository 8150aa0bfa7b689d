/*
 * Grows an explosion sphere during physics steps and returns it to its controller's pool when its
 * time is up. Activation sets the deadline, and the frame update checks it.
 */
#include "destruction/control/explosion_sphere_controller.h"

#include <algorithm>

#include "destruction/control/physics_controller.h"
#include "engine/core/world.h"

namespace destruction {

void ExplosionSphereController::describe(engine::TypeBuilder<ExplosionSphereController>& t) {
  t.field("_PhysicsController", &ExplosionSphereController::_PhysicsController)
      .field("restackTime", &ExplosionSphereController::restackTime)
      .op("RestackSphere", &ExplosionSphereController::RestackSphere);
}

// Activated at game time 5, the sphere goes back on the first frame after 6.
void ExplosionSphereController::OnEnable() {
  restackTime = world().time().game_time + RESTACKBUFFER;
}

void ExplosionSphereController::OnPhysicsStep() {
  destruction::PhysicsController* controller = _PhysicsController.get();
  if (!controller) return;
  engine::Object& self = object();
  const engine::Vec3 target = controller->FinalExplosionScale();
  const engine::Vec3 scale = self.local_scale();
  if (scale.x >= target.x) return;
  // A larger strength means slower growth: a step of 0.02 with strength 0.1 closes a fifth of the
  // remaining gap.
  const float step = world().time().delta() / controller->explosionStrength;
  const float fraction = std::clamp(step, 0.0f, 1.0f);  // a strength of 0 grows at once
  self.set_local_scale(scale + (target - scale) * fraction);
}

void ExplosionSphereController::OnFrame() {
  if (world().time().game_time > restackTime) RestackSphere();
}

void ExplosionSphereController::RestackSphere() {
  if (destruction::PhysicsController* controller = _PhysicsController.get()) {
    controller->RestackExplosionSphere(object());
  } else {
    // Without a controller there is no pool to return to, so the sphere is just switched off.
    object().set_active(false);
  }
}

}  // namespace destruction
