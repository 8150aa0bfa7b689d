#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace engine {

// An interface control that calls bindings. click() is a whole tap; press() and release() are
// the two halves of a hold, for controls that act while held down. None of them does anything
// (and each returns false) unless the button is active in the scene (component enabled, object
// active) and clickable.
//
// `keys` (names of engine/input/key_names.h) work the button: a key going down presses it and
// coming up releases it, so a key held holds it; the click comes as the key goes down, or, on a
// button that acts while held (on_release bindings), as it comes up, as a finger's would. Only
// a key pressed while the button shows counts, not one already held when it appeared. The
// window shows the first key on the control.
class Button : public Component {
 public:
  bool clickable = true;
  std::vector<Binding> on_click;
  std::vector<Binding> on_press;
  std::vector<Binding> on_release;
  std::vector<std::string> keys;

  static void describe(TypeBuilder<Button>& t);

  // Held down: between a press() and its release().
  bool pressed() const { return pressed_; }

 protected:
  // An unknown key name is a content error, reported once when the button loads.
  void OnLoad() override;
  void OnFrame() override;
  // A button that leaves the scene while held lets go without firing on_release: nobody
  // released it.
  void OnDisable() override;

 public:
  // True when the bindings fired (even if one of them could not be called, which is logged).
  bool click();
  // False as well for a press of a button already held.
  bool press();
  // False as well when the button is not held. A button made unclickable while held still lets
  // go (so that it cannot stay stuck down) but fires nothing.
  bool release();

 private:
  bool can_fire() const { return is_active_and_enabled() && clickable; }
  void fire(const std::vector<Binding>& bindings, std::string_view list);
  // Registered operations return nothing.
  void click_op() { click(); }
  void press_op() { press(); }
  void release_op() { release(); }

  bool pressed_ = false;
  int held_key_ = -1;  // the index in `keys` of the key holding it down, or -1
  bool clicked_at_press_ = false;
};

}  // namespace engine
