/*
 * Holds the chunk settings, removal clock and impact arithmetic that breakable pieces share.
 * Settings start on the controller and are copied into the piece by SetInitialChunkProperties.
 * SetRemovalTime then fixes a moment in game time, and CheckForRemoval compares the clock with it
 * and hands over to BreakAndDestroy. Several steps are virtual, so a derived class can change one
 * of them and keep the rest of the sequence.
 */
#include "destruction/control/brix_physics.h"

#include <glm/geometric.hpp>

#include "destruction/control/physics_controller.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"

namespace destruction {

// The casts on the last two operations pick the setter, because getter and setter share one name
// and the bare address would be ambiguous.
void Brix_Physics::describe(engine::TypeBuilder<Brix_Physics>& t) {
  t.field("DL1Enabled", &Brix_Physics::DL1Enabled)
      .field("DL2Enabled", &Brix_Physics::DL2Enabled)
      .field("DL3Enabled", &Brix_Physics::DL3Enabled)
      .field("DL1BreakStrength", &Brix_Physics::DL1BreakStrength)
      .field("DL2BreakStrength", &Brix_Physics::DL2BreakStrength)
      .field("DL3BreakStrength", &Brix_Physics::DL3BreakStrength)
      .field("shrinkDL1Collider", &Brix_Physics::shrinkDL1Collider)
      .field("shrinkDL2Collider", &Brix_Physics::shrinkDL2Collider)
      .field("shrinkDL3Collider", &Brix_Physics::shrinkDL3Collider)
      .field("shrinkColliderSize", &Brix_Physics::shrinkColliderSize)
      .field("scaleTime", &Brix_Physics::scaleTime)
      .field("chunkLifetime", &Brix_Physics::chunkLifetime)
      .field("outsideMaterial", &Brix_Physics::outsideMaterial)
      .field("insideMaterial", &Brix_Physics::insideMaterial)
      .field("passDownBreakage", &Brix_Physics::passDownBreakage)
      .field("breakThoughLevel", &Brix_Physics::breakThoughLevel)
      .field("_physicsController", &Brix_Physics::_physicsController)
      .field("level", &Brix_Physics::level)
      .field("_finalScale", &Brix_Physics::_finalScale)
      .field("_deleteable", &Brix_Physics::_deleteable)
      .field("removalTime", &Brix_Physics::removalTime)
      .field("canBreak", &Brix_Physics::canBreak)
      .field("removeMe", &Brix_Physics::removeMe)
      .field("_stackTraceNumber", &Brix_Physics::_stackTraceNumber)
      .field("_PassDownContactForce", &Brix_Physics::_PassDownContactForce)
      .op("SetMaterials", &Brix_Physics::SetMaterials)
      .op("SetChunkProperties", &Brix_Physics::SetChunkProperties)
      .op("SetRemovalTime", &Brix_Physics::SetRemovalTime)
      .op("BreakAndDestroy", &Brix_Physics::BreakAndDestroy)
      .op("CheckForRemoval", &Brix_Physics::CheckForRemoval)
      .op("SetInitialChunkProperties", &Brix_Physics::SetInitialChunkProperties)
      .op("StackTraceNumber",
          static_cast<void (Brix_Physics::*)(int)>(&Brix_Physics::StackTraceNumber))
      .op("PassDownContactForce",
          static_cast<void (Brix_Physics::*)(float)>(&Brix_Physics::PassDownContactForce));
}

PhysicsController* Brix_Physics::_PhysicsController() const {
  return _physicsController.get();
}

void Brix_Physics::_PhysicsController(PhysicsController* controller) {
  _physicsController = controller;
}

void Brix_Physics::OnLoad() {
  CacheTransformAndBody();
}

void Brix_Physics::SetMaterials() {}

void Brix_Physics::SetChunkProperties() {
  SetRemovalTime();
}

// The deadline is absolute game time, not a countdown: called at 12 with a chunkLifetime of 20, it
// gives 32. Calling it again restarts the full lifetime from that moment.
void Brix_Physics::SetRemovalTime() {
  _deleteable = true;
  removalTime = world().time().game_time + chunkLifetime;
}

void Brix_Physics::BreakAndDestroy() {
  engine::Object& self = object();
  // Children are released before the object is switched off and destroyed, so that they do not go
  // with it. This runs even when destruction was already requested; the check below then keeps a
  // second call from requesting it twice.
  self.detach_children();
  if (self.destroy_requested()) return;
  // Out of the simulation at once: the pieces that replace this one stand where it stands,
  // and a body that lingers until the end of the frame would be pushed through them.
  self.set_active(false);
  world().destroy(self);
}

// removalTime starts at 0, so SetRemovalTime has to run before this check, or the piece goes as
// soon as game time is above 0. removeMe skips the wait.
void Brix_Physics::CheckForRemoval() {
  if (removeMe || world().time().game_time > removalTime) BreakAndDestroy();
}

// A body of mass 12 with 4 children gives 3 for each; without children the divisor is 1 and the
// result is 12. Without a body the result is 0, which callers must expect. The fallback lookup is
// not cached. Children are counted at the time of the call, so ask before detaching them.
float Brix_Physics::GetChunkMass() {
  engine::RigidBody* body = GetRigidbody();
  if (!body) body = object().get_component<engine::RigidBody>();
  if (!body) return 0.0f;
  const size_t children = object().child_count();
  return body->mass / static_cast<float>(children == 0 ? 1 : children);
}

// Without a controller the piece keeps the values it has. The copy is made once, so later changes
// on the controller reach the piece only through another call.
void Brix_Physics::SetInitialChunkProperties() {
  PhysicsController* controller = _physicsController.get();
  if (!controller) return;
  DL1Enabled = controller->DL1Enabled;
  DL1BreakStrength = controller->DL1BreakStrength;
  DL2Enabled = controller->DL2Enabled;
  DL2BreakStrength = controller->DL2BreakStrength;
  DL3Enabled = controller->DL3Enabled;
  DL3BreakStrength = controller->DL3BreakStrength;
  chunkLifetime = controller->chunkLifetime;
  // An unset material on the controller leaves each collider the surface its content gave it.
  if (controller->physicsMat) {
    if (auto* collider = object().get_component<engine::Collider>()) {
      collider->friction = controller->physicsMat->friction;
      collider->bounciness = controller->physicsMat->bounciness;
    }
  }
  shrinkDL1Collider = controller->shrinkDL1Collider;
  shrinkDL2Collider = controller->shrinkDL2Collider;
  shrinkDL3Collider = controller->shrinkDL3Collider;
  scaleTime = controller->scaleTime;
  breakThoughLevel = controller->breakThoughLevel;
  // Comes last so that an override already sees the copied settings.
  SetMaterials();
}

// Against a body the result is speed squared times the other body's mass: speed 4 and mass 3 give
// 48. Against something without a body there is no mass to use, and the result is the plain speed,
// here 4.
float Brix_Physics::GetImpactForce(const engine::Contact& col) const {
  const float speed = glm::length(col.relative_velocity);
  if (const engine::RigidBody* other = col.other_body.get()) return speed * speed * other->mass;
  return speed;
}

}  // namespace destruction
