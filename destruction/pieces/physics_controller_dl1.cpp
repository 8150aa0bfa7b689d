/*
 * Breaks a level-1 piece into one group popped from its controller. Each frame the governor's
 * state decides whether the piece is marked for removal and whether it may break; SpawnChild then
 * takes a group, captures the break state and hands over to that group.
 */
#include "destruction/pieces/physics_controller_dl1.h"

#include "destruction/control/fps_controller_singleton.h"
#include "destruction/control/physics_controller.h"
#include "destruction/pieces/physics_controller_master.h"

namespace destruction {

void PhysicsController_DL1::OnBegin() {
  level = 1;
  PhysicsController_Child::OnBegin();
  breakStrength = DL2BreakStrength;
  scaleCol = shrinkDL1Collider;
}

void PhysicsController_DL1::OnFrame() {
  // The removal test sees the removal state of the previous frame.
  PhysicsController_Child::OnFrame();
  const FPSController_Singleton& governor = FPSController_Singleton::Instance(world());
  removeMe = governor.removalState == FPSController_Singleton::removeDL1;
  // While preventBreaking is set, canBreak keeps the value it already has.
  if (!preventBreaking) canBreak = governor.canBreakDL1 && DL2Enabled;
}

// Replaces the flag passed to breakObject, which all three overloads ignore. At level 1, a
// breakThoughLevel of 1 allows the break and 0 refuses it, provided DL2Enabled is set.
bool PhysicsController_DL1::ForcedBreakAllowed() const {
  return DL2Enabled && breakThoughLevel >= level;
}

void PhysicsController_DL1::breakObject(bool /*b*/) {
  PhysicsController_Child::breakObject(ForcedBreakAllowed());
}

void PhysicsController_DL1::breakObject(bool /*b*/, const engine::Vec3& force) {
  PhysicsController_Child::breakObject(ForcedBreakAllowed(), force);
}

void PhysicsController_DL1::breakObject(bool /*b*/, const engine::Vec3& force,
                                        const engine::Vec3& rotation) {
  PhysicsController_Child::breakObject(ForcedBreakAllowed(), force, rotation);
}

void PhysicsController_DL1::SpawnChild() {
  PhysicsController* controller = _physicsController.get();
  if (!controller) return;
  // Stacks numbered below breakableChunks_DL1.size() are skipped: with 3 entries there and a trace
  // number of 2, the group comes from stack 5.
  const int stack = StackTraceNumber() + static_cast<int>(controller->breakableChunks_DL1.size());
  // Taken first: a piece whose stack has run dry stays whole, and makes no sound of breaking.
  _DLMaster = controller->PopStack(stack);
  PhysicsController_Master* group = _DLMaster.get();
  if (!group) return;
  if (controller->playDL1BreakSound) PlayBreakingSound();
  if (controller->playDL1ParticleSystem) PlayParticleSystem();
  CaptureBreakState();
  HandOver(*group);
}

}  // namespace destruction
