#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// What the player pressed this frame and where the stick points. Sources (the window's mouse,
// touch and keyboard, or a script) write into it before the frame; components read it.
class Input {
 public:
  // Named buttons ("Fire1") and keys ("E", by the names of key_names.h) pressed this frame.
  bool button_down(std::string_view name) const { return contains(buttons_, name); }
  bool key_down(std::string_view key) const { return contains(keys_, key); }
  void press_button(std::string_view name) { add(buttons_, name); }
  void press_key(std::string_view key) { add(keys_, key); }

  // Keys held down now, for controls that act while held. A source marks a key held when it
  // goes down and lets go of it when it comes up; a press and release within one frame is a
  // press with no hold.
  bool key_held(std::string_view key) const { return contains(held_, key); }
  void set_key_held(std::string_view key, bool held);

  // The touch joystick's axes ("Horizontal", "Vertical"): a value in [-1, 1] and a speed each.
  float axis(std::string_view name) const;
  void set_axis(std::string_view name, float value);
  float axis_speed(std::string_view name) const;
  void set_axis_speed(std::string_view name, float speed);

  // Called by the frame loop once a frame has used this frame's presses.
  void end_frame() {
    buttons_.clear();
    keys_.clear();
  }

 private:
  struct Axis {
    std::string name;
    float value = 0.0f;
    float speed = 1.0f;
  };
  static bool contains(const std::vector<std::string>& v, std::string_view x) {
    for (const auto& s : v) {
      if (s == x) return true;
    }
    return false;
  }
  static void add(std::vector<std::string>& v, std::string_view x) {
    if (!contains(v, x)) v.emplace_back(x);
  }
  Axis& axis_slot(std::string_view name);
  const Axis* find_axis(std::string_view name) const;

  std::vector<std::string> buttons_;
  std::vector<std::string> keys_;
  std::vector<std::string> held_;
  std::vector<Axis> axes_;
};

}  // namespace engine
