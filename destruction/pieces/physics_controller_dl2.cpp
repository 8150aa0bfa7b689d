#include "destruction/pieces/physics_controller_dl2.h"

#include "destruction/control/fps_controller_singleton.h"
#include "destruction/control/physics_controller.h"

namespace destruction {

void PhysicsController_DL2::OnBegin() {
  level = 2;
  PhysicsController_Child::OnBegin();
  breakStrength = DL3BreakStrength;
  scaleCol = shrinkDL2Collider;
}

void PhysicsController_DL2::OnFrame() {
  PhysicsController_Child::OnFrame();
  const FPSController_Singleton& governor = FPSController_Singleton::Instance(world());
  removeMe = governor.removalState == FPSController_Singleton::removeDL2 ||
             governor.removalState == FPSController_Singleton::removeDL3;
  if (!preventBreaking) canBreak = governor.canBreakDL2 && DL3Enabled;
}

bool PhysicsController_DL2::ForcedBreakAllowed() const {
  return DL3Enabled && breakThoughLevel >= level;
}

void PhysicsController_DL2::breakObject(bool /*b*/) {
  PhysicsController_Child::breakObject(ForcedBreakAllowed());
}

void PhysicsController_DL2::breakObject(bool /*b*/, const engine::Vec3& force) {
  PhysicsController_Child::breakObject(ForcedBreakAllowed(), force);
}

void PhysicsController_DL2::breakObject(bool /*b*/, const engine::Vec3& force,
                                        const engine::Vec3& rotation) {
  PhysicsController_Child::breakObject(ForcedBreakAllowed(), force, rotation);
}

void PhysicsController_DL2::SpawnChild() {
  PhysicsController* controller = _physicsController.get();
  if (controller && controller->playDL2BreakSound) PlayBreakingSound();
  if (controller && controller->playDL2ParticleSystem) PlayParticleSystem();
  CaptureBreakState();
  const float share = GetChunkMass();
  engine::Object& self = object();
  for (size_t i = 0; i < self.child_count(); ++i) {
    engine::Object& child = *self.child(i);
    auto* debris = child.get_component<Brix_Physics>();
    if (!debris) continue;
    child.set_active(true);
    if (auto* body = child.get_component<engine::RigidBody>()) {
      body->set_velocity(_breakState.velocity);
      body->set_angular_velocity(_breakState.angularVelocity);
      body->set_mass(share);
    }
    debris->_PhysicsController(controller);
    if (controller) debris->chunkLifetime = controller->chunkLifetime;
    debris->SetChunkProperties();
  }
  BreakAndDestroy();
}

}  // namespace destruction
