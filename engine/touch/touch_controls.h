#pragma once

#include <string_view>

#include "engine/core/world.h"

namespace engine {

// The on-screen touch controls as game code sees them: the stick's named axes ("Horizontal",
// "Vertical"), each with a value in [-1, 1] and a speed that scales how fast the stick moves
// what it drives, and a switch for how the stick shares the screen with interface controls.
// The stick itself lives in Input (what the player does) and JoystickMover (what it moves); this
// is the one place game code reaches it through.
class TouchControls : public Service {
 public:
  explicit TouchControls(World& world) : world_(world) {}
  static TouchControls& of(World& world) { return world.service<TouchControls>(); }

  // 0 when the stick rests on that axis, and for an axis never seen.
  float axis(std::string_view name) const { return world_.input().axis(name); }
  // 1 until set.
  float axis_speed(std::string_view name) const { return world_.input().axis_speed(name); }
  // A speed that is not finite or is below 0 is refused with a log line.
  void set_axis_speed(std::string_view name, float speed);

  // Compatible with the interface: a touch that starts on an interface control is left to the
  // control and does not move the stick. On until switched off.
  bool ui_compatible() const { return ui_compatible_; }
  void set_ui_compatible(bool on) { ui_compatible_ = on; }

 private:
  World& world_;
  bool ui_compatible_ = true;
};

}  // namespace engine
