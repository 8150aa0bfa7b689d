/*
 * Looks a bool up among the values code has set and, failing that, in the content list `bools`.
 */
#include "engine/anim/animator.h"

#include <algorithm>

namespace engine {

void Animator::describe(TypeBuilder<Animator>& t) {
  t.field("bools", &Animator::bools)
      .op("set_true", &Animator::set_true)
      .op("set_false", &Animator::set_false);
}

void Animator::set_bool(std::string_view name, bool value) {
  for (auto& [n, v] : set_) {
    if (n == name) {
      v = value;
      return;
    }
  }
  // A false is stored too, never erased, so set_false can override a name that `bools` starts as
  // true.
  set_.emplace_back(std::string(name), value);
}

bool Animator::get_bool(std::string_view name) const {
  for (const auto& [n, v] : set_) {
    if (n == name) return v;
  }
  return std::find(bools.begin(), bools.end(), name) != bools.end();
}

Value Animator::get_parameter(std::string_view name) const {
  return Value::of_bool(get_bool(name));
}

}  // namespace engine
