#pragma once

#include <cstdint>

#include "engine/core/registry.h"

namespace engine {

class Collider;
class Component;
class RigidBody;

// RigidBody, BoxCollider, SphereCollider, MeshCollider, CharacterController and JoystickMover.
void register_physics_components(Registry& registry);

// The component as one of the physics layer's (a subclass counts), or null. The physics world
// asks this of every component that comes and goes; the answer is worked out once per class,
// since a failed dynamic_cast walks the whole of a deep class tree (a breakable piece's is
// seven deep) and a break brings thousands of components in and out of the scene.
Collider* as_collider(Component& component);
RigidBody* as_rigid_body(Component& component);
const RigidBody* as_rigid_body(const Component& component);

}  // namespace engine
