#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// The one place that knows the Euler convention: angles are degrees, y is up, and a rotation
// from (x, y, z) applies z first, then x, then y (yaw outermost). Everything that turns a
// camera or a character goes through these two functions.
Quat quat_from_euler(const Vec3& degrees);
// Each angle comes back in [0, 360).
Vec3 euler_from_quat(const Quat& q);

// Brings an angle difference into [-180, 180) so that interpolation takes the shorter way round.
float wrap_degrees_180(float degrees);
// Moves angle `from` toward `to` by fraction t along the shorter way round; the result is in
// [0, 360), like angles read back from a rotation.
float lerp_angle_degrees(float from, float to, float t);

inline constexpr Vec3 kForward{0.0f, 0.0f, 1.0f};
inline constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 kRight{1.0f, 0.0f, 0.0f};

}  // namespace engine
