#pragma once

#include "engine/core/math.h"

namespace engine {
class Object;
}

namespace game {

// The glide every camera rig moves with: each frame the rig's node covers the fraction
// frame time x speed (at most 1) of the remaining way to its target placement, in position and
// in each Euler angle along the shorter way round.

// The fraction of the way one frame covers: frame_time x speed, within 0..1.
float glide_fraction(float frame_time, float speed);

// Each angle (degrees) moved toward its target by `t` along the shorter way round; the results
// are in [0, 360).
engine::Vec3 glide_angles(const engine::Vec3& from, const engine::Vec3& to, float t);

// Moves `node` toward where `target` is, in world space.
void glide_toward(engine::Object& node, const engine::Object& target, float t);

}  // namespace game
