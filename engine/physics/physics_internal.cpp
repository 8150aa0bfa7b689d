/*
 * Formats vectors and quaternions as short text and logs a refused value as one line naming its
 * object.
 */
#include "engine/physics/physics_internal.h"

#include <cstdio>

#include "engine/core/log.h"

namespace engine::physics_detail {

std::string text_of(const Vec3& v) {
  // At six significant digits a %g number takes at most 13 characters, so three with punctuation
  // fit.
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%g, %g, %g)", v.x, v.y, v.z);
  return buf;
}

std::string text_of(const Quat& q) {
  char buf[128];
  // Prints w first, whereas btQuaternion's constructor takes it last.
  std::snprintf(buf, sizeof buf, "(w %g, x %g, y %g, z %g)", q.w, q.x, q.y, q.z);
  return buf;
}

void log_refusal(const Object& object, const char* what, const std::string& detail) {
  log_line(std::string("physics: ") + what + " on '" + object.name() + "': " + detail);
}

}  // namespace engine::physics_detail
