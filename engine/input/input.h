#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Object;

// How a source outside the game uses one of its buttons.
enum class ButtonUse : uint8_t { Press, Release, Click };

// Told of what reaches the game's buttons from outside it (the window's taps and clicks, a
// script's), for a recording of the play. A button the game works itself (a key on the button,
// a binding that clicks another) is not told: replaying the input works it again.
class InputWatcher {
 public:
  virtual ~InputWatcher() = default;
  // Before the source acts, so that the button's object is named as the scene stands then (its
  // own binding may hide or rename it).
  virtual void button_use(Object& object, ButtonUse use) = 0;
  // After it: whether the button took it (pressed, let go or fired). One that did not changed
  // nothing and is forgotten.
  virtual void button_used(bool took) = 0;
};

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

  // Everything a source has written, as the frame will read it: for a recording of the play.
  struct Axis {
    std::string name;
    float value = 0.0f;
    float speed = 1.0f;
  };
  const std::vector<std::string>& buttons_pressed() const { return buttons_; }
  const std::vector<std::string>& keys_pressed() const { return keys_; }
  const std::vector<std::string>& keys_held() const { return held_; }
  const std::vector<Axis>& axes() const { return axes_; }

  // Who is told of the buttons sources use (null: nobody). Sources ask for it around each use.
  void set_watcher(InputWatcher* watcher) { watcher_ = watcher; }
  InputWatcher* watcher() const { return watcher_; }

 private:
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
  InputWatcher* watcher_ = nullptr;
};

}  // namespace engine
