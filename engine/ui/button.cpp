#include "engine/ui/button.h"

#include "engine/ui/binding.h"

namespace engine {

void Button::describe(TypeBuilder<Button>& t) {
  t.field("clickable", &Button::clickable)
      .field("on_click", &Button::on_click)
      .field("on_press", &Button::on_press)
      .field("on_release", &Button::on_release)
      .op("click", &Button::click_op)
      .op("press", &Button::press_op)
      .op("release", &Button::release_op);
}

void Button::OnDisable() {
  pressed_ = false;
}

bool Button::click() {
  if (!can_fire()) return false;
  fire(on_click, "on_click");
  return true;
}

bool Button::press() {
  if (!can_fire() || pressed_) return false;
  pressed_ = true;
  fire(on_press, "on_press");
  return true;
}

bool Button::release() {
  if (!pressed_) return false;
  // A button made unclickable while held still lets go, so that it cannot stay stuck down,
  // but it fires nothing.
  pressed_ = false;
  if (!can_fire()) return false;
  fire(on_release, "on_release");
  return true;
}

void Button::fire(const std::vector<Binding>& bindings, std::string_view list) {
  // By index: a binding may rewrite the list it is in.
  for (size_t i = 0; i < bindings.size(); ++i) call_binding(world(), bindings[i], this, list);
}

}  // namespace engine
