/*
 * Keeps unusable speeds out of Input: a refused one returns before Input is touched, so the axis
 * keeps its old speed.
 */
#include "engine/touch/touch_controls.h"

#include <cmath>
#include <string>

#include "engine/core/log.h"

namespace engine {

void TouchControls::set_axis_speed(std::string_view name, float speed) {
  if (!std::isfinite(speed) || speed < 0.0f) {
    log_line("touch: axis \"" + std::string(name) + "\": refused speed " + std::to_string(speed));
    return;
  }
  world_.input().set_axis_speed(name, speed);
}

}  // namespace engine
