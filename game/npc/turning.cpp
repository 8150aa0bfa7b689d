#include "game/npc/turning.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"

namespace game {

engine::Quat look_rotation(const engine::Vec3& direction) {
  const float length = glm::length(direction);
  if (!(length > 0.0f) || !std::isfinite(length)) return engine::Quat(1.0f, 0.0f, 0.0f, 0.0f);
  const engine::Vec3 d = direction / length;
  const float yaw = glm::degrees(std::atan2(d.x, d.z));
  // A positive turn about x tips the forward down, so looking down is a positive pitch.
  const float pitch = glm::degrees(std::asin(std::clamp(-d.y, -1.0f, 1.0f)));
  return engine::quat_from_euler({pitch, yaw, 0.0f});
}

void turn_toward(engine::Object& body, const engine::Vec3& target, float factor) {
  const float t = std::clamp(factor, 0.0f, 1.0f);
  const engine::Quat blended =
      glm::slerp(body.rotation(), look_rotation(target - body.position()), t);
  body.set_euler_angles({0.0f, engine::euler_from_quat(blended).y, 0.0f});
}

}  // namespace game
