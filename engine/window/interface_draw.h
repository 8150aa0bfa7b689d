#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/ui/canvas.h"
#include "engine/window/interface_bindings.h"
#include "engine/window/interface_layout.h"
#include "engine/window/map_draw.h"
#include "engine/window/stick_draw.h"

struct ImFont;
struct ImDrawList;

namespace engine {
class Button;
class Input;
class JoystickMover;
class Object;
class World;
}  // namespace engine

namespace engine::window {

// The interface on screen: turns the mouse, touch and keyboard into what the game reads (button
// presses, the stick's axes, named buttons and keys), and draws the active canvases through
// Dear ImGui. Sources that write input themselves (a script) keep their values: the drawer
// writes an axis only while the player steers, and once more to let go.
//
// The drawing here is the walk over the canvases' elements and the order things are drawn in;
// each kind of control is drawn in its own file pair: texts (text_draw.h), images
// (image_draw.h), buttons and their key tabs (button_draw.h, key_badge.h), the stick
// (stick_draw.h), the map and its icons (map_draw.h), the advertisement placeholders
// (advert_draw.h) and the overlay's boxes (overlay_draw.h).
class InterfaceDrawer {
 public:
  // Reads the bindings from the world's content folder (kInterfaceFile); a broken file is
  // reported as the world's content error, and the defaults are used meanwhile.
  explicit InterfaceDrawer(World& world);
  InterfaceDrawer(World& world, InterfaceBindings bindings);
  InterfaceDrawer(const InterfaceDrawer&) = delete;
  InterfaceDrawer& operator=(const InterfaceDrawer&) = delete;

  // One SDL event (mouse, finger, key), in the coordinates of a `width` x `height` window. True
  // when a visible interface control took it (a button, the stick, an advertisement).
  bool handle_event(const SDL_Event& event, int width, int height);
  // Once a frame, before the world's step: delivers this frame's button presses, releases and
  // clicks, then writes named buttons, keys and the stick's axes into world.input().
  void begin_frame(int width, int height);
  // Between ImGui::NewFrame and ImGui::Render.
  void draw(int width, int height);

  const InterfaceBindings& bindings() const { return bindings_; }
  // Where the stick points now (x right, y up, length at most 1), from a drag or from keys.
  Vec2 stick_deflection() const { return deflection_; }
  bool stick_shown() const { return stick_.shown; }
  bool interstitial_open() const { return interstitial_open_; }
  bool rewarded_open() const { return rewarded_open_; }

 private:
  static constexpr int kMaxPointers = 11;  // the mouse and ten fingers
  static constexpr size_t kMaxQueued = 32;

  enum class Target : uint8_t { None, Button, Stick, Advert, Game };
  enum class AdPart : uint8_t {
    None,
    Banner,
    Interstitial,
    InterstitialClose,
    Rewarded,
    RewardedClose
  };
  enum class Action : uint8_t { Press, Release, Click };

  struct Pointer {
    bool down = false;
    bool finger = false;
    SDL_FingerID id = 0;
    Target target = Target::None;
    AdPart advert = AdPart::None;
    Handle<Button> button;
  };
  struct ButtonAction {
    Handle<Button> button;
    Action action = Action::Click;
  };

  // Pointer events, in reference pixels.
  bool pointer_down(Pointer& p, Vec2 at, uint8_t mouse_button);
  void pointer_moved(Pointer& p, Vec2 at);
  bool pointer_up(Pointer& p, Vec2 at);
  Pointer* find_pointer(bool finger, SDL_FingerID id, bool make);
  void let_go_of_everything();
  void queue(Button* button, Action action);
  void queue_named_press(uint8_t mouse_button, SDL_Keycode key);

  void update_stick_zone();
  void sync_adverts();
  AdPart advert_at(Vec2 at) const;
  void update_map_visibility();
  void load_font();

  void draw_element(ImDrawList& dl, const ScreenSpace& s, ImFont& font, const InterfaceElement& e);

  World& world_;
  InterfaceBindings bindings_;
  InterfaceLayout layout_;
  MapDrawer map_;
  ImFont* font_ = nullptr;
  bool font_tried_ = false;

  std::array<Pointer, kMaxPointers> pointers_{};
  std::array<ButtonAction, kMaxQueued> actions_{};
  size_t action_count_ = 0;
  uint32_t named_presses_ = 0;  // bit i: bindings_.buttons[i] was pressed since the last frame
  std::array<SDL_Keycode, kMaxQueued> pressed_keys_{};
  size_t pressed_key_count_ = 0;
  std::array<SDL_Keycode, kMaxQueued> held_keys_{};
  size_t held_key_count_ = 0;
  // The held keys the game's input has been told of.
  std::array<SDL_Keycode, kMaxQueued> told_held_{};
  size_t told_held_count_ = 0;
  void tell_held_keys(Input& input);

  // The canvas's size on the screen events and drawing last came for, in reference pixels.
  Vec2 canvas_{kCanvasReferenceWidth, kCanvasReferenceHeight};
  StickZone stick_;
  Handle<Object> stick_object_;
  Handle<Object> knob_object_;
  Handle<Object> map_object_;
  Handle<JoystickMover> walker_;
  // Scenes without a stick object, walker or map are searched again only now and then: a full
  // walk of a large scene every frame would cost more than everything else drawn here. A new
  // scene is searched at once.
  struct Search {
    uint64_t next_frame = 0;
    bool due(uint64_t frame) const { return frame >= next_frame; }
  };
  void notice_scene_change();
  Search stick_search_;
  Search walker_search_;
  Search map_search_;
  int scene_index_ = -1;
  std::string scene_name_;
  Pointer* stick_pointer_ = nullptr;
  Vec2 deflection_{0.0f};
  bool axes_written_ = false;

  uint64_t interstitials_seen_ = 0;
  uint64_t rewarded_seen_ = 0;
  bool interstitial_open_ = false;
  bool rewarded_open_ = false;
};

}  // namespace engine::window
