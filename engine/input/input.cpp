/*
 * Looks up held keys and axes by exact name in plain lists, where writing an axis makes its entry
 * and reading an unknown one makes none.
 */
#include "engine/input/input.h"

#include <algorithm>

namespace engine {

void Input::set_key_held(std::string_view key, bool held) {
  if (held) {
    add(held_, key);
    return;
  }
  for (size_t i = 0; i < held_.size(); ++i) {
    if (held_[i] == key) {
      // Names are added without duplicates, so erasing the first match is enough to let the key
      // go.
      held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

const Input::Axis* Input::find_axis(std::string_view name) const {
  for (const auto& a : axes_) {
    if (a.name == name) return &a;
  }
  return nullptr;
}

Input::Axis& Input::axis_slot(std::string_view name) {
  for (auto& a : axes_) {
    if (a.name == name) return a;
  }
  // Starts at value 0 and speed 1, the same as the readers return for an unknown axis; growing the
  // list can invalidate earlier Axis pointers.
  axes_.push_back(Axis{std::string(name)});
  return axes_.back();
}

float Input::axis(std::string_view name) const {
  const Axis* a = find_axis(name);
  return a ? a->value : 0.0f;
}

void Input::set_axis(std::string_view name, float value) {
  axis_slot(name).value = std::clamp(value, -1.0f, 1.0f);
}

float Input::axis_speed(std::string_view name) const {
  const Axis* a = find_axis(name);
  return a ? a->speed : 1.0f;
}

void Input::set_axis_speed(std::string_view name, float speed) {
  axis_slot(name).speed = speed;
}

}  // namespace engine
