#include "engine/physics/physics_components.h"

#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/joystick_mover.h"
#include "engine/physics/rigid_body.h"

namespace engine {

void register_physics_components(Registry& registry) {
  registry.add<RigidBody>("RigidBody");
  registry.add<Collider>("Collider");
  registry.add_derived<BoxCollider, Collider>("BoxCollider");
  registry.add_derived<SphereCollider, Collider>("SphereCollider");
  registry.add_derived<MeshCollider, Collider>("MeshCollider");
  registry.add<CharacterController>("CharacterController");
  registry.add<JoystickMover>("JoystickMover");
}

}  // namespace engine
