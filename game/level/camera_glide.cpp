#include "game/level/camera_glide.h"

#include <glm/glm.hpp>

#include "engine/core/object.h"

namespace game {

float glide_fraction(float frame_time, float speed) {
  const float t = frame_time * speed;
  // Written so that NaN stands still.
  return t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
}

engine::Vec3 glide_angles(const engine::Vec3& from, const engine::Vec3& to, float t) {
  return {engine::lerp_angle_degrees(from.x, to.x, t), engine::lerp_angle_degrees(from.y, to.y, t),
          engine::lerp_angle_degrees(from.z, to.z, t)};
}

void glide_toward(engine::Object& node, const engine::Object& target, float t) {
  if (t >= 1.0f) {
    // Exactly on the target: a lerp by 1 through Euler angles would leave rounding behind.
    node.set_position(target.position());
    node.set_rotation(target.rotation());
    return;
  }
  node.set_position(glm::mix(node.position(), target.position(), t));
  node.set_euler_angles(glide_angles(node.euler_angles(), target.euler_angles(), t));
}

}  // namespace game
