#pragma once

#include "engine/core/registry.h"

namespace engine {

// RigidBody, BoxCollider, SphereCollider, MeshCollider, CharacterController and JoystickMover.
void register_physics_components(Registry& registry);

}  // namespace engine
