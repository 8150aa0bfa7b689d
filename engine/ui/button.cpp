#include "engine/ui/button.h"

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/input/key_names.h"
#include "engine/ui/binding.h"

namespace engine {
namespace {

std::string path_of(const Object& object) {
  std::string path = object.name();
  for (const Object* o = object.parent(); o; o = o->parent()) path = o->name() + "/" + path;
  return path;
}

}  // namespace

void Button::describe(TypeBuilder<Button>& t) {
  t.field("clickable", &Button::clickable)
      .field("on_click", &Button::on_click)
      .field("on_press", &Button::on_press)
      .field("on_release", &Button::on_release)
      .field("keys", &Button::keys)
      .op("click", &Button::click_op)
      .op("press", &Button::press_op)
      .op("release", &Button::release_op);
}

void Button::OnLoad() {
  for (size_t i = 0; i < keys.size(); ++i) {
    if (is_key_name(keys[i])) continue;
    world().report_content_error("object \"" + path_of(object()) + "\": Button.keys[" +
                                 std::to_string(i) + "]: no key is named \"" + keys[i] + "\"");
    return;
  }
}

void Button::OnFrame() {
  if (keys.empty()) return;
  const Input& input = world().input();
  if (held_key_ < 0) {
    for (size_t i = 0; i < keys.size(); ++i) {
      if (!input.key_down(keys[i])) continue;
      if (!press()) return;
      held_key_ = static_cast<int>(i);
      // A control with nothing to do while held acts as the key goes down, as keys do.
      clicked_at_press_ = on_release.empty();
      if (clicked_at_press_) click();
      return;
    }
    return;
  }
  if (input.key_held(keys[static_cast<size_t>(held_key_)])) return;
  held_key_ = -1;
  release();
  if (!clicked_at_press_) click();
}

void Button::OnDisable() {
  pressed_ = false;
  held_key_ = -1;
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
