#include "engine/core/math.h"

#include <cmath>

namespace engine {

Quat quat_from_euler(const Vec3& degrees) {
  const Vec3 r = glm::radians(degrees);
  const Quat qx = glm::angleAxis(r.x, kRight);
  const Quat qy = glm::angleAxis(r.y, kUp);
  const Quat qz = glm::angleAxis(r.z, kForward);
  return glm::normalize(qy * qx * qz);
}

namespace {
float to_0_360(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  if (d < 0.0f) d += 360.0f;
  // fmod of a tiny negative number can round up to exactly 360.
  if (d >= 360.0f) d = 0.0f;
  return d;
}
}  // namespace

Vec3 euler_from_quat(const Quat& q_in) {
  // In double: near pitch +-90 the yaw and roll come from ratios of tiny matrix entries, and
  // float rounding there turns into visible errors (a camera looking nearly straight down).
  const glm::dquat q = glm::normalize(glm::dquat(q_in));
  // For R = Ry * Rx * Rz the matrix entry m[2][1] (row 1, column 2 in math notation) is -sin(x).
  const glm::dmat3 m = glm::mat3_cast(q);
  const double sx = glm::clamp(-m[2][1], -1.0, 1.0);
  // cos(x) from the same row, so that pitch stays exact near +-90 degrees where asin is not.
  const double cx = std::sqrt(m[0][1] * m[0][1] + m[1][1] * m[1][1]);
  double x, y, z;
  if (cx > 1e-6) {
    x = std::atan2(sx, cx);
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: pitch is +-90 degrees, yaw and roll share one axis; put it all in yaw.
    x = sx > 0 ? glm::half_pi<double>() : -glm::half_pi<double>();
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.0;
  }
  auto degrees = [](double r) { return to_0_360(static_cast<float>(glm::degrees(r))); };
  return {degrees(x), degrees(y), degrees(z)};
}

float wrap_degrees_180(float degrees) {
  return to_0_360(degrees + 180.0f) - 180.0f;
}

float lerp_angle_degrees(float from, float to, float t) {
  return to_0_360(from + wrap_degrees_180(to - from) * t);
}

}  // namespace engine
