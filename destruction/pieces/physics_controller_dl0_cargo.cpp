/*
 * Releases the cargo of a whole object once its break has succeeded. SpawnChild runs the base
 * break first and then judges success by the object's own active flag; SpawnCargo picks the cargo
 * from the local reference or from the controller's cargo stack and gives it the pose and motion
 * held in _breakState.
 */
#include "destruction/pieces/physics_controller_dl0_cargo.h"

#include "destruction/control/physics_controller_cargo.h"
#include "engine/core/world.h"

namespace destruction {

void PhysicsController_DL0_Cargo::describe(engine::TypeBuilder<PhysicsController_DL0_Cargo>& t) {
  // CargoStackNum is both getter and setter, so the cast picks the setter.
  t.field("_cargoObject", &PhysicsController_DL0_Cargo::_cargoObject)
      .field("_LocalCargoObject", &PhysicsController_DL0_Cargo::_LocalCargoObject)
      .field("useLocalCargo", &PhysicsController_DL0_Cargo::useLocalCargo)
      .field("_CargoStackNum", &PhysicsController_DL0_Cargo::_CargoStackNum)
      .field("_releasedCargo", &PhysicsController_DL0_Cargo::_releasedCargo)
      .op("SpawnCargo", &PhysicsController_DL0_Cargo::SpawnCargo)
      .op("CargoStackNum", static_cast<void (PhysicsController_DL0_Cargo::*)(int)>(
                               &PhysicsController_DL0_Cargo::CargoStackNum));
}

void PhysicsController_DL0_Cargo::SpawnChild() {
  PhysicsController_DL0::SpawnChild();
  // Only a piece that really broke lets its cargo go.
  if (!object().active_self()) SpawnCargo();
}

void PhysicsController_DL0_Cargo::SpawnCargo() {
  engine::Object* cargo = nullptr;
  // The local choice has no fallback: with useLocalCargo set and no local object, nothing is
  // released even if the controller has cargo.
  if (useLocalCargo) {
    cargo = _LocalCargoObject.get();
  } else if (PhysicsController* controller = _physicsController.get()) {
    if (auto* cargoController = controller->object().get_component<PhysicsController_Cargo>()) {
      cargo = cargoController->PopCargo(_CargoStackNum);
    }
  }
  // An empty result leaves _releasedCargo as it was.
  if (!cargo) return;
  _releasedCargo = cargo;
  cargo->set_rotation(_breakState.rotation);
  cargo->set_position(_breakState.position);
  cargo->set_active(true);
  if (auto* body = cargo->get_component<engine::RigidBody>()) {
    body->set_velocity(_breakState.velocity);
    body->set_angular_velocity(_breakState.angularVelocity);
  }
}

}  // namespace destruction
