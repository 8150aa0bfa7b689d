/*
 * Breaks a level-2 piece by waking the debris it already holds as children, so no group stack is
 * involved. OnLoad caches each child's debris component and body, OnFrame takes the removal and
 * breaking permissions from the governor, and SpawnChild activates the debris, passes on motion,
 * mass and lifetime, and ends with BreakAndDestroy.
 */
#include "destruction/pieces/physics_controller_dl2.h"

#include "destruction/control/fps_controller_singleton.h"
#include "destruction/control/physics_controller.h"

namespace destruction {

void PhysicsController_DL2::OnLoad() {
  PhysicsController_Child::OnLoad();
  engine::Object& self = object();
  _debris.clear();
  _debris.reserve(self.child_count());
  for (engine::Object* child : self.children()) {
    // An entry is pushed even when a child lacks either component, so that indices here match
    // child indices.
    _debris.push_back(
        {child->get_component<Brix_Physics>(), child->get_component<engine::RigidBody>()});
  }
}

Brix_Physics* PhysicsController_DL2::DebrisOf(size_t index, engine::Object& child) const {
  // Components are only ever added after the others, so the first one of a kind found at load
  // stays the first while it exists.
  if (index < _debris.size()) {
    Brix_Physics* piece = _debris[index].piece.get();
    // The owner check catches a child list that has shifted since load; without it a break could
    // set up the debris of another child.
    if (piece && &piece->object() == &child) return piece;
  }
  return child.get_component<Brix_Physics>();
}

engine::RigidBody* PhysicsController_DL2::BodyOf(size_t index, engine::Object& child) const {
  if (index < _debris.size()) {
    engine::RigidBody* body = _debris[index].body.get();
    if (body && &body->object() == &child) return body;
  }
  return child.get_component<engine::RigidBody>();
}

void PhysicsController_DL2::OnBegin() {
  level = 2;
  PhysicsController_Child::OnBegin();
  breakStrength = DL3BreakStrength;
  scaleCol = shrinkDL2Collider;
}

void PhysicsController_DL2::OnFrame() {
  PhysicsController_Child::OnFrame();
  const FPSController_Singleton& governor = FPSController_Singleton::Instance(world());
  // A request to remove level 2 or level 3 marks this piece; removeDL1 does not.
  removeMe = governor.removalState == FPSController_Singleton::removeDL2 ||
             governor.removalState == FPSController_Singleton::removeDL3;
  if (!preventBreaking) canBreak = governor.canBreakDL2 && DL3Enabled;
}

// Stands in for the caller's flag in every breakObject overload: with DL3Enabled set, a
// breakThoughLevel of 2 or more passes and 1 fails.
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
  // Without a controller the piece still breaks, with no sound or particles from here, and the
  // debris keeps its own chunkLifetime.
  if (controller && controller->playDL2BreakSound) PlayBreakingSound();
  if (controller && controller->playDL2ParticleSystem) PlayParticleSystem();
  // Captured before the loop, because each debris body below is given this velocity and spin.
  CaptureBreakState();
  const float share = GetChunkMass();
  engine::Object& self = object();
  for (size_t i = 0; i < self.child_count(); ++i) {
    engine::Object& child = *self.child(i);
    Brix_Physics* debris = DebrisOf(i, child);
    if (!debris) continue;
    child.set_active(true);
    if (engine::RigidBody* body = BodyOf(i, child)) {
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
