#pragma once

#include "engine/core/math.h"

namespace engine {
class Object;
}

namespace game {

// The rotation whose forward (+z) points along `direction`, upright (no roll); the identity for a
// zero direction, so a character standing on its target keeps facing where it did.
engine::Quat look_rotation(const engine::Vec3& direction);

// How the house's characters turn to the rat: the rotation blends toward looking at `target` by
// `factor` (at most 1), and then only the yaw is kept, so that a character never tilts toward a
// rat below its eyes.
void turn_toward(engine::Object& body, const engine::Vec3& target, float factor);

}  // namespace game
