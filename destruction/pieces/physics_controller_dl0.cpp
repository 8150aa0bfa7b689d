/*
 * Breaks the whole object into one group from each of its controller's level-1 stacks. Forced
 * breaks must pass ForcedBreakAllowed as well as the base guards, among them canBreak, which
 * OnFrame refreshes. SpawnChild checks every stack, shares out the mass, hands over group by group
 * and then reports the hit to the structure, if there is one. The object is deactivated here, not
 * destroyed.
 */
#include "destruction/pieces/physics_controller_dl0.h"

#include "destruction/control/fps_controller_singleton.h"
#include "destruction/control/physics_controller.h"
#include "destruction/pieces/physics_controller_master.h"
#include "engine/core/world.h"

namespace destruction {

void PhysicsController_DL0::OnBegin() {
  level = 0;
  if (!_physicsController) {
    if (engine::Object* parent = object().parent()) {
      _physicsController = parent->get_component<PhysicsController>();
    }
  }
  PhysicsController_Child::OnBegin();
  breakStrength = DL1BreakStrength;
}

void PhysicsController_DL0::BreakAndDestroy() {
  object().set_active(false);
}

// Does not call the base version, so a whole object neither grows its collider nor checks for
// removal. Under preventBreaking, canBreak keeps its last value.
void PhysicsController_DL0::OnFrame() {
  if (preventBreaking) return;
  canBreak = FPSController_Singleton::Instance(world()).canBreakDL0 && DL1Enabled;
}

bool PhysicsController_DL0::ForcedBreakAllowed() const {
  return DL1Enabled && breakThoughLevel >= level;
}

// The caller's flag is ignored; the level settings decide instead.
void PhysicsController_DL0::breakObject(bool /*b*/) {
  PhysicsController_Child::breakObject(ForcedBreakAllowed());
}

void PhysicsController_DL0::breakObject(bool /*b*/, const engine::Vec3& force) {
  PhysicsController_Child::breakObject(ForcedBreakAllowed(), force);
}

void PhysicsController_DL0::breakObject(bool /*b*/, const engine::Vec3& force,
                                        const engine::Vec3& rotation) {
  PhysicsController_Child::breakObject(ForcedBreakAllowed(), force, rotation);
}

float PhysicsController_DL0::GetPassDownMass() {
  const PhysicsController* controller = _physicsController.get();
  const size_t groups = controller ? controller->breakableChunks_DL1.size() : 0;
  return groups == 0 ? _breakState.mass : _breakState.mass / static_cast<float>(groups);
}

void PhysicsController_DL0::SpawnChild() {
  PhysicsController* controller = _physicsController.get();
  if (!controller) return;
  CaptureBreakState();
  const int groups = static_cast<int>(controller->breakableChunks_DL1.size());
  // All or nothing: a prop without level-1 groups, or whose stacks have run dry, keeps its
  // whole object instead of losing part of it or vanishing.
  for (int k = 0; k < groups; ++k) {
    if (controller->GroupsInStack(k) == 0) {
      controller->ReportEmptyStack(k);
      return;
    }
  }
  if (groups == 0) {
    controller->ReportEmptyStack(0);
    return;
  }
  // Taken after the capture and before the loop, which overwrites _breakState.mass: a mass of 12
  // over three groups gives 4 each, whereas dividing anew in each round would shrink the shares.
  _passDownMass = GetPassDownMass();
  engine::RigidBody* body = GetRigidbody();
  for (int k = 0; k < groups; ++k) {
    _DLMaster = controller->PopStack(k);
    PhysicsController_Master* group = _DLMaster.get();
    if (!group) continue;
    if (body) body->set_mass(_passDownMass);
    // HandOver gives the group its mass from this copy, not from the body.
    _breakState.mass = _passDownMass;
    HandOver(*group);
  }
  // A structure's pieces stand where the whole stood; only what the hit reaches comes loose.
  if (StructureBonds* structure = controller->Structure()) structure->WholeBroken(_hit);
  if (controller->playDL0BreakSound) PlayBreakingSound();
  if (controller->playDL0ParticleSystem) PlayParticleSystem();
}

}  // namespace destruction
