#include "engine/window/interface_draw.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <cmath>

#include "engine/ads/advertising.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/input/button_use.h"
#include "engine/physics/joystick_mover.h"
#include "engine/touch/touch_controls.h"
#include "engine/ui/button.h"
#include "engine/ui/overlay.h"
#include "engine/ui/rect.h"
#include "engine/window/advert_draw.h"
#include "engine/window/button_draw.h"
#include "engine/window/image_draw.h"
#include "engine/window/interface_font.h"
#include "engine/window/overlay_draw.h"
#include "engine/window/text_draw.h"

namespace engine::window {
namespace {

// How often a scene without a stick object, walker or map is searched again, in frames.
constexpr uint64_t kSearchInterval = 30;

bool contains(const std::array<SDL_Keycode, 32>& keys, size_t count, SDL_Keycode key) {
  for (size_t i = 0; i < count; ++i) {
    if (keys[i] == key) return true;
  }
  return false;
}

}  // namespace

InterfaceDrawer::InterfaceDrawer(World& world)
    : InterfaceDrawer(world, InterfaceBindings::defaults()) {
  if (world_.assets().root().empty()) return;
  std::string error;
  InterfaceBindings loaded = bindings_;
  if (read_interface_bindings(world_.assets(), loaded, error)) {
    bindings_ = std::move(loaded);
  } else {
    world_.report_content_error(error);
  }
}

InterfaceDrawer::InterfaceDrawer(World& world, InterfaceBindings bindings)
    : world_(world), bindings_(std::move(bindings)) {}

// --- events --------------------------------------------------------------------------------

InterfaceDrawer::Pointer* InterfaceDrawer::find_pointer(bool finger, SDL_FingerID id, bool make) {
  if (!finger) return &pointers_[0];
  for (int i = 1; i < kMaxPointers; ++i) {
    if (pointers_[i].down && pointers_[i].finger && pointers_[i].id == id) return &pointers_[i];
  }
  if (!make) return nullptr;
  for (int i = 1; i < kMaxPointers; ++i) {
    if (!pointers_[i].down) {
      pointers_[i] = Pointer{};
      pointers_[i].finger = true;
      pointers_[i].id = id;
      return &pointers_[i];
    }
  }
  return nullptr;  // more fingers than we follow: the extra one is ignored
}

bool InterfaceDrawer::handle_event(const SDL_Event& event, int width, int height) {
  const ScreenSpace s(width, height);
  canvas_ = s.canvas();
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // SDL also reports each touch as a mouse click; the finger events handle touches.
      if (event.button.which == SDL_TOUCH_MOUSEID) return false;
      const Vec2 at =
          s.to_reference(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      if (event.button.button != SDL_BUTTON_LEFT) {
        // Other mouse buttons drive no control, only named buttons; an open advertisement
        // still keeps them from the game.
        if (!down) return false;
        sync_adverts();
        if (interstitial_open_ || rewarded_open_) return true;
        queue_named_press(event.button.button, SDLK_UNKNOWN);
        return false;
      }
      Pointer& p = pointers_[0];
      if (down) {
        if (p.down) return p.target != Target::Game;
        p = Pointer{};
        return pointer_down(p, at, SDL_BUTTON_LEFT);
      }
      return p.down ? pointer_up(p, at) : false;
    }
    case SDL_MOUSEMOTION: {
      if (event.motion.which == SDL_TOUCH_MOUSEID || !pointers_[0].down) return false;
      pointer_moved(pointers_[0], s.to_reference(static_cast<float>(event.motion.x),
                                                 static_cast<float>(event.motion.y)));
      return pointers_[0].target == Target::Stick;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
      const Vec2 at = s.to_reference(event.tfinger.x * s.width(), event.tfinger.y * s.height());
      if (event.type == SDL_FINGERDOWN) {
        Pointer* p = find_pointer(true, event.tfinger.fingerId, true);
        // A touch is a left click to the named buttons: that is what a player taps with.
        return p ? pointer_down(*p, at, SDL_BUTTON_LEFT) : false;
      }
      Pointer* p = find_pointer(true, event.tfinger.fingerId, false);
      if (!p) return false;
      if (event.type == SDL_FINGERMOTION) {
        pointer_moved(*p, at);
        return p->target == Target::Stick;
      }
      return pointer_up(*p, at);
    }
    case SDL_KEYDOWN: {
      const SDL_Keycode key = event.key.keysym.sym;
      if (event.key.repeat) return false;
      sync_adverts();
      if (key == SDLK_ESCAPE && (interstitial_open_ || rewarded_open_)) {
        // The advertisement on top closes first.
        if (interstitial_open_) {
          interstitial_open_ = false;
        } else {
          rewarded_open_ = false;
        }
        return true;
      }
      // The advertisement is modal to keys as it is to taps: only Escape, which closes it.
      if (interstitial_open_ || rewarded_open_) return true;
      if (!contains(held_keys_, held_key_count_, key) && held_key_count_ < held_keys_.size()) {
        held_keys_[held_key_count_++] = key;
      }
      if (pressed_key_count_ < pressed_keys_.size()) pressed_keys_[pressed_key_count_++] = key;
      queue_named_press(0, key);
      return false;
    }
    case SDL_KEYUP: {
      const SDL_Keycode key = event.key.keysym.sym;
      for (size_t i = 0; i < held_key_count_; ++i) {
        if (held_keys_[i] == key) {
          held_keys_[i] = held_keys_[--held_key_count_];
          break;
        }
      }
      return false;
    }
    case SDL_WINDOWEVENT:
      // Keys and buttons released while another window has the focus never report it.
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) let_go_of_everything();
      return false;
    default:
      return false;
  }
}

bool InterfaceDrawer::pointer_down(Pointer& p, Vec2 at, uint8_t mouse_button) {
  p.down = true;
  p.target = Target::Game;
  sync_adverts();
  if (const AdPart part = advert_at(at); part != AdPart::None) {
    p.target = Target::Advert;
    p.advert = part;
    return true;
  }
  update_stick_zone();
  const TouchControls* touch = world_.find_service<TouchControls>();
  const bool controls_first = !touch || touch->ui_compatible();
  auto try_stick = [&] {
    if (!stick_.shown || stick_pointer_) return false;
    const Vec2 d = at - stick_.center;
    if (std::fabs(d.x) > stick_.radius || std::fabs(d.y) > stick_.radius) return false;
    p.target = Target::Stick;
    stick_pointer_ = &p;
    pointer_moved(p, at);
    return true;
  };
  auto try_button = [&] {
    layout_.collect(world_);
    Button* b = layout_.button_at(at, canvas_);
    if (!b) return false;
    p.target = Target::Button;
    // An unusable button covers what is under it but does nothing.
    if (b->clickable) {
      p.button = Handle<Button>(b);
      queue(b, Action::Press);
    }
    return true;
  };
  if (controls_first ? (try_button() || try_stick()) : (try_stick() || try_button())) return true;
  queue_named_press(mouse_button, SDLK_UNKNOWN);
  return false;
}

void InterfaceDrawer::pointer_moved(Pointer& p, Vec2 at) {
  if (p.target != Target::Stick) return;
  Vec2 d = (at - stick_.center) / std::max(stick_.radius, 1.0f);
  const float len = glm::length(d);
  if (len > 1.0f) d /= len;
  deflection_ = d;
}

bool InterfaceDrawer::pointer_up(Pointer& p, Vec2 at) {
  const Target target = p.target;
  p.down = false;
  p.target = Target::None;
  switch (target) {
    case Target::Stick:
      stick_pointer_ = nullptr;
      deflection_ = Vec2(0.0f);
      return true;
    case Target::Button:
      if (Button* b = p.button.get()) {
        queue(b, Action::Release);
        // A tap counts where it ends: sliding off a button takes the click back.
        const RectPlacement* rect = b->object().get_component<RectPlacement>();
        if (rect && rect->contains(at, canvas_)) queue(b, Action::Click);
      }
      p.button = nullptr;
      return true;
    case Target::Advert: {
      const AdPart part = advert_at(at);
      if (part == p.advert && part == AdPart::InterstitialClose) interstitial_open_ = false;
      if (part == p.advert && part == AdPart::RewardedClose) rewarded_open_ = false;
      p.advert = AdPart::None;
      return true;
    }
    case Target::Game:
    case Target::None:
      return false;
  }
  return false;
}

void InterfaceDrawer::let_go_of_everything() {
  for (Pointer& p : pointers_) {
    if (p.down && p.target == Target::Button) {
      if (Button* b = p.button.get()) queue(b, Action::Release);
    }
    p = Pointer{};
  }
  stick_pointer_ = nullptr;
  deflection_ = Vec2(0.0f);
  held_key_count_ = 0;
}

void InterfaceDrawer::queue(Button* button, Action action) {
  if (action_count_ == actions_.size()) return;  // a flood of taps within one frame: drop the rest
  actions_[action_count_++] = ButtonAction{Handle<Button>(button), action};
}

void InterfaceDrawer::queue_named_press(uint8_t mouse_button, SDL_Keycode key) {
  const size_t n = std::min<size_t>(bindings_.buttons.size(), 32);
  for (size_t i = 0; i < n; ++i) {
    const auto& b = bindings_.buttons[i];
    const bool hit = mouse_button != 0
                         ? std::find(b.mouse_buttons.begin(), b.mouse_buttons.end(),
                                     mouse_button) != b.mouse_buttons.end()
                         : std::find(b.keys.begin(), b.keys.end(), key) != b.keys.end();
    if (hit) named_presses_ |= 1u << i;
  }
}

// --- the frame -----------------------------------------------------------------------------

void InterfaceDrawer::begin_frame(int width, int height) {
  canvas_ = ScreenSpace(width, height).canvas();
  load_font();
  sync_adverts();
  update_stick_zone();

  // By index and through handles: a binding may press other buttons or end the scene.
  for (size_t i = 0; i < action_count_; ++i) {
    Button* b = actions_[i].button.get();
    if (!b) continue;
    switch (actions_[i].action) {
      case Action::Press:
        use_button(*b, ButtonUse::Press);
        break;
      case Action::Release:
        use_button(*b, ButtonUse::Release);
        break;
      case Action::Click:
        use_button(*b, ButtonUse::Click);
        break;
    }
  }
  action_count_ = 0;

  Input& input = world_.input();
  for (size_t i = 0; i < bindings_.buttons.size() && i < 32; ++i) {
    if (named_presses_ & (1u << i)) input.press_button(bindings_.buttons[i].name);
  }
  named_presses_ = 0;
  for (size_t i = 0; i < pressed_key_count_; ++i) {
    const char* name = SDL_GetKeyName(pressed_keys_[i]);
    if (name && name[0] != '\0') input.press_key(name);
  }
  pressed_key_count_ = 0;
  tell_held_keys(input);

  // The stick's axes: a drag wins over keys; with neither, the axes are left to whoever else
  // writes them (a script), after one last write that lets go.
  if (stick_pointer_ && !stick_.shown) {
    stick_pointer_->target = Target::Game;  // the stick went away under the finger
    stick_pointer_ = nullptr;
    deflection_ = Vec2(0.0f);
  }
  bool steering = stick_pointer_ != nullptr;
  if (!steering && stick_.shown) {
    auto held = [&](const std::vector<SDL_Keycode>& keys) {
      for (SDL_Keycode k : keys) {
        if (contains(held_keys_, held_key_count_, k)) return true;
      }
      return false;
    };
    Vec2 keys(0.0f);
    for (const auto& axis : bindings_.axes) {
      const bool minus = held(axis.negative);
      const bool plus = held(axis.positive);
      steering = steering || minus || plus;
      const float v = (plus ? 1.0f : 0.0f) - (minus ? 1.0f : 0.0f);
      (axis.name == "Horizontal" ? keys.x : keys.y) = v;
    }
    // Diagonals as long as straight lines, as the stick gives them.
    const float len = glm::length(keys);
    deflection_ = len > 1.0f ? keys / len : keys;
  }
  if (steering) {
    input.set_axis("Horizontal", deflection_.x);
    input.set_axis("Vertical", deflection_.y);
    axes_written_ = true;
  } else if (axes_written_) {
    input.set_axis("Horizontal", 0.0f);
    input.set_axis("Vertical", 0.0f);
    axes_written_ = false;
  }
}

void InterfaceDrawer::tell_held_keys(Input& input) {
  // Only changes are told: the game may hold keys of its own (a script).
  for (size_t i = 0; i < told_held_count_;) {
    if (contains(held_keys_, held_key_count_, told_held_[i])) {
      ++i;
      continue;
    }
    input.set_key_held(SDL_GetKeyName(told_held_[i]), false);
    told_held_[i] = told_held_[--told_held_count_];
  }
  for (size_t i = 0; i < held_key_count_; ++i) {
    const SDL_Keycode key = held_keys_[i];
    if (contains(told_held_, told_held_count_, key) || told_held_count_ == told_held_.size())
      continue;
    const char* name = SDL_GetKeyName(key);
    if (!name || name[0] == '\0') continue;
    input.set_key_held(name, true);
    told_held_[told_held_count_++] = key;
  }
}

void InterfaceDrawer::notice_scene_change() {
  if (world_.active_scene_index() == scene_index_ && world_.active_scene_name() == scene_name_) {
    return;
  }
  scene_index_ = world_.active_scene_index();
  scene_name_ = world_.active_scene_name();
  stick_search_ = walker_search_ = map_search_ = Search{};
}

void InterfaceDrawer::update_stick_zone() {
  stick_.shown = false;
  const uint64_t frame = world_.time().frame_count;
  Object* stick = stick_object_.get();
  notice_scene_change();
  if (!stick && !bindings_.stick_object.empty() && stick_search_.due(frame)) {
    stick = world_.find_object(bindings_.stick_object, true);
    stick_object_ = Handle<Object>(stick);
    knob_object_ = Handle<Object>(
        bindings_.knob_object.empty() ? nullptr : world_.find_object(bindings_.knob_object, true));
    if (!stick) stick_search_.next_frame = frame + kSearchInterval;
  }
  if (stick) {
    const RectPlacement* rect = stick->get_component<RectPlacement>();
    if (!stick->active_in_scene() || !rect) return;
    stick_.shown = true;
    stick_.own = false;
    stick_.center = rect->center(canvas_);
    stick_.radius = 0.5f * std::min(std::fabs(rect->size.x), std::fabs(rect->size.y));
    stick_.knob_radius = 0.0f;
    if (const Object* knob = knob_object_.get()) {
      if (const RectPlacement* k = knob->get_component<RectPlacement>()) {
        stick_.knob_radius = 0.5f * std::min(std::fabs(k->size.x), std::fabs(k->size.y));
      }
    }
    return;
  }
  // No stick in the scene: ours shows while something walks by it.
  JoystickMover* walker = walker_.get();
  if ((!walker || !walker->is_active_and_enabled()) && walker_search_.due(frame)) {
    walker = world_.find_single<JoystickMover>();
    if (walker && !walker->enabled()) walker = nullptr;
    walker_ = Handle<JoystickMover>(walker);
    if (!walker) walker_search_.next_frame = frame + kSearchInterval;
  }
  if (!walker || !walker->is_active_and_enabled()) return;
  stick_ = own_stick_zone();
}

void InterfaceDrawer::sync_adverts() {
  const Advertising* ads = world_.find_service<Advertising>();
  if (!ads) return;
  // Counts start again from 0 when the record is cleared.
  const uint64_t interstitials = ads->shown_count(AdKind::Interstitial);
  if (interstitials < interstitials_seen_) interstitials_seen_ = 0;
  if (interstitials > interstitials_seen_) interstitial_open_ = true;
  interstitials_seen_ = interstitials;
  const uint64_t rewarded = ads->shown_count(AdKind::Rewarded);
  if (rewarded < rewarded_seen_) rewarded_seen_ = 0;
  if (rewarded > rewarded_seen_) rewarded_open_ = true;
  rewarded_seen_ = rewarded;
}

InterfaceDrawer::AdPart InterfaceDrawer::advert_at(Vec2 at) const {
  const AdvertLayout boxes(canvas_);
  if (interstitial_open_) {
    return boxes.interstitial_close.contains(at) ? AdPart::InterstitialClose : AdPart::Interstitial;
  }
  if (rewarded_open_) {
    if (boxes.rewarded_close.contains(at)) return AdPart::RewardedClose;
    // The panel is modal: nothing under it takes a tap while it shows.
    return AdPart::Rewarded;
  }
  const Advertising* ads = world_.find_service<Advertising>();
  if (ads && ads->banner_visible() && ads->loaded(AdKind::Banner) && boxes.banner.contains(at)) {
    return AdPart::Banner;
  }
  return AdPart::None;
}

void InterfaceDrawer::load_font() {
  if (font_tried_ || !ImGui::GetCurrentContext()) return;
  font_tried_ = true;
  ImGuiIO& io = ImGui::GetIO();
  font_ = add_interface_font(*io.Fonts);
  if (!font_) return;
  // Fonts reach the GPU with the backend's first frame; after that they must be sent again.
  if (io.Fonts->TexID != nullptr && io.BackendRendererUserData != nullptr) {
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
  }
}

// --- drawing -------------------------------------------------------------------------------

void InterfaceDrawer::draw(int width, int height) {
  if (!ImGui::GetCurrentContext()) return;
  // Draw lists are in ImGui's units, which are the window's points even where the framebuffer
  // has more pixels than that (the backend scales them).
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const ScreenSpace s = display.x > 0.0f && display.y > 0.0f
                            ? ScreenSpace(static_cast<int>(display.x), static_cast<int>(display.y))
                            : ScreenSpace(width, height);
  canvas_ = s.canvas();
  ImDrawList& dl = *ImGui::GetBackgroundDrawList();
  ImFont& font = font_ ? *font_ : *ImGui::GetFont();
  sync_adverts();
  update_stick_zone();
  layout_.collect(world_);
  update_map_visibility();
  // The canvases' elements in their order, then what no canvas holds on top of them: our own
  // stick, the advertisements (which cover the game while open) and the overlay's boxes.
  for (const InterfaceElement& e : layout_.elements()) draw_element(dl, s, font, e);
  if (stick_.shown && stick_.own) {
    draw_own_stick(dl, s, stick_, shown_deflection(world_.input()));
  }
  draw_adverts(dl, s, font, world_.find_service<Advertising>(),
               {interstitial_open_, rewarded_open_});
  if (const Overlay* overlay = world_.find_service<Overlay>()) {
    draw_overlay_boxes(dl, font, *overlay);
  }
}

void InterfaceDrawer::update_map_visibility() {
  notice_scene_change();
  Object* map = map_object_.get();
  const uint64_t frame = world_.time().frame_count;
  if (!map && !bindings_.map_object.empty() && map_search_.due(frame)) {
    map = world_.find_object(bindings_.map_object, true);
    map_object_ = Handle<Object>(map);
    if (!map) map_search_.next_frame = frame + kSearchInterval;
  }
  map_.update(world_, map && map->active_in_scene());
}

// One element draws back to front: its picture or a plain button face, the map, its text, and
// the key tab of its button on top.
void InterfaceDrawer::draw_element(ImDrawList& dl, const ScreenSpace& s, ImFont& font,
                                   const InterfaceElement& e) {
  const RectPlacement& rect = *e.rect;
  Vec2 lo = rect.min_corner(s.canvas());
  Vec2 hi = rect.max_corner(s.canvas());
  if (e.object == knob_object_.get() && stick_.shown && !stick_.own) {
    // The knob follows the stick, within the stick's ring.
    const Vec2 move = knob_offset(stick_, shown_deflection(world_.input()));
    lo += move;
    hi += move;
  }
  const float shade = button_shade(e.button);
  if (e.image) {
    draw_image(dl, s, lo, hi, *e.image, shade);
  } else if (e.button) {
    draw_button_face(dl, s, lo, hi, shade);
  }
  if (e.object == map_object_.get() && map_.shown()) map_.draw(dl, s, world_, rect);
  if (e.text) draw_text_component(dl, s, font, lo, hi, *e.text, shade);
  if (e.button) draw_button_key(dl, s, font, lo, hi, *e.button, shade);
}

}  // namespace engine::window
