#include "engine/window/interface_draw.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/ads/advertising.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/input/button_use.h"
#include "engine/input/key_names.h"
#include "engine/mapicons/map_icon.h"
#include "engine/physics/joystick_mover.h"
#include "engine/render/camera.h"
#include "engine/touch/touch_controls.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/overlay.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"
#include "engine/window/interface_font.h"
#include "engine/window/key_badge.h"

namespace engine::window {
namespace {

// The stick of a scene that has no stick object: bottom left, in reference pixels.
constexpr Vec2 kOwnStickCenter{170.0f, 170.0f};
constexpr float kOwnStickRadius = 120.0f;
constexpr float kOwnKnobRadius = 50.0f;
// How often a scene without a stick object, walker or map is searched again, in frames.
constexpr uint64_t kSearchInterval = 30;

uint32_t color_of(const Vec3& c, float alpha = 1.0f) {
  auto byte = [](float v) {
    return static_cast<uint32_t>(
        std::lround(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 255.0f));
  };
  return IM_COL32(byte(c.x), byte(c.y), byte(c.z), byte(alpha));
}

ImVec2 im(Vec2 v) {
  return ImVec2(v.x, v.y);
}

// A reference-pixel rectangle as screen corners (top left, bottom right).
void screen_box(const ScreenSpace& s, Vec2 lo, Vec2 hi, ImVec2& tl, ImVec2& br) {
  const Vec2 a = s.to_screen(Vec2(lo.x, hi.y));
  const Vec2 b = s.to_screen(Vec2(hi.x, lo.y));
  tl = im(a);
  br = im(b);
}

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
  stick_.shown = true;
  stick_.own = true;
  stick_.center = kOwnStickCenter;
  stick_.radius = kOwnStickRadius;
  stick_.knob_radius = kOwnKnobRadius;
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
  sync_adverts();
  update_stick_zone();
  layout_.collect(world_);
  update_map_visibility();
  for (const InterfaceElement& e : layout_.elements()) draw_element(dl, s, e);
  if (stick_.shown && stick_.own) draw_own_stick(dl, s);
  draw_adverts(dl, s);
  draw_overlay_boxes(dl);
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
  const bool shown = map && map->active_in_scene();
  // Fitted when the map opens: the scene's layout does not change while it shows.
  if (shown && !map_was_shown_) map_.fit(world_);
  map_was_shown_ = shown;
}

Vec2 InterfaceDrawer::shown_deflection() const {
  // The knob shows the axes as the game reads them, so that a script steering is seen too.
  const Input& input = world_.input();
  Vec2 d(input.axis("Horizontal"), input.axis("Vertical"));
  const float len = glm::length(d);
  return len > 1.0f ? d / len : d;
}

void InterfaceDrawer::draw_element(ImDrawList& dl, const ScreenSpace& s,
                                   const InterfaceElement& e) {
  const RectPlacement& rect = *e.rect;
  Vec2 lo = rect.min_corner(s.canvas());
  Vec2 hi = rect.max_corner(s.canvas());
  if (e.object == knob_object_.get() && stick_.shown && !stick_.own) {
    // The knob follows the stick, within the stick's ring.
    const Vec2 move = shown_deflection() * std::max(stick_.radius - stick_.knob_radius, 0.0f);
    lo += move;
    hi += move;
  }
  // A button that cannot be used shows dimmed, one held down a little darker.
  float shade = 1.0f;
  if (e.button && !e.button->clickable) shade = 0.45f;
  if (e.button && e.button->clickable && e.button->pressed()) shade = 0.75f;

  if (e.image) {
    const float fill = e.image->fill();
    Vec2 fill_hi = hi;
    if (e.image->fill_horizontal) {
      fill_hi.x = lo.x + (hi.x - lo.x) * fill;
    } else {
      fill_hi.y = lo.y + (hi.y - lo.y) * fill;
    }
    if (fill > 0.0f) {
      ImVec2 tl, br;
      screen_box(s, lo, fill_hi, tl, br);
      dl.AddRectFilled(tl, br, color_of(e.image->color * shade));
    }
  } else if (e.button) {
    // A button with no picture of its own still has to be seen to be pressed.
    ImVec2 tl, br;
    screen_box(s, lo, hi, tl, br);
    dl.AddRectFilled(tl, br, color_of(Vec3(0.3f, 0.3f, 0.35f) * shade, 0.85f), 8.0f * s.scale());
    dl.AddRect(tl, br, color_of(Vec3(0.9f) * shade), 8.0f * s.scale(), 0, 2.0f);
  }
  if (e.object == map_object_.get() && map_was_shown_) draw_map(dl, s, e);
  if (e.text && !e.text->text.empty()) {
    draw_text(dl, s, lo, hi, e.text->text.c_str(),
              static_cast<float>(e.text->font_size) * s.scale(), color_of(e.text->color * shade),
              static_cast<int>(e.text->alignment));
  }
  if (e.button && !e.button->keys.empty()) {
    const ImFont& font = font_ ? *font_ : *ImGui::GetFont();
    draw_key_badge(dl, s, font, place_key_badge(font, lo, hi, key_label(e.button->keys.front())),
                   shade);
  }
}

void InterfaceDrawer::draw_text(ImDrawList& dl, const ScreenSpace& s, Vec2 lo, Vec2 hi,
                                const char* text, float size, uint32_t color, int alignment) {
  if (!(size > 0.5f)) return;
  ImFont* font = font_ ? font_ : ImGui::GetFont();
  ImVec2 tl, br;
  screen_box(s, lo, hi, tl, br);
  // Lines one under the other, the block centred on the rectangle's height.
  int lines = 1;
  for (const char* c = text; *c; ++c) lines += *c == '\n';
  float y = 0.5f * (tl.y + br.y) - 0.5f * size * static_cast<float>(lines);
  const char* line = text;
  while (true) {
    const char* end = std::strchr(line, '\n');
    if (!end) end = line + std::strlen(line);
    const float w = font->CalcTextSizeA(size, FLT_MAX, 0.0f, line, end).x;
    float x = tl.x;
    if (alignment == static_cast<int>(TextAlignment::Center)) x = 0.5f * (tl.x + br.x - w);
    if (alignment == static_cast<int>(TextAlignment::Right)) x = br.x - w;
    dl.AddText(font, size, ImVec2(x, y), color, line, end);
    if (*end == '\0') break;
    line = end + 1;
    y += size;
  }
}

void InterfaceDrawer::draw_map(ImDrawList& dl, const ScreenSpace& s, const InterfaceElement& e) {
  if (!map_.fitted()) return;
  const Vec2 lo = e.rect->min_corner(s.canvas());
  const Vec2 size = e.rect->max_corner(s.canvas()) - lo;
  auto at = [&](const Vec3& world_position) {
    const Vec2 m = map_.to_map(world_position);
    return im(s.to_screen(lo + m * size));
  };
  shown_map_icons(world_, map_icons_);
  for (const MapIcon* icon : map_icons_) {
    const float r = 0.5f * std::max(icon->size, 1.0f) * s.scale();
    dl.AddCircleFilled(at(icon->object().position()), r, color_of(icon->color), 16);
  }
  // Where the player looks from, and which way: the live camera as a small arrow.
  Camera* camera = world_.find_single<Camera>();
  if (camera && !camera->enabled()) camera = nullptr;
  if (camera) {
    const Vec3 pos = camera->object().position();
    Vec3 f = camera->object().forward();
    f.y = 0.0f;
    if (glm::length(f) < 1e-4f) f = kForward;
    f = glm::normalize(f);
    const ImVec2 c = at(pos);
    const float r = 7.0f * s.scale();
    // Map up is world +z, and screen y runs down.
    const ImVec2 tip(c.x + f.x * r * 1.6f, c.y - f.z * r * 1.6f);
    const ImVec2 left(c.x - f.z * r, c.y - f.x * r);
    const ImVec2 right(c.x + f.z * r, c.y + f.x * r);
    dl.AddTriangleFilled(tip, left, right, IM_COL32(255, 255, 255, 230));
  }
}

void InterfaceDrawer::draw_own_stick(ImDrawList& dl, const ScreenSpace& s) {
  const ImVec2 c = im(s.to_screen(stick_.center));
  const float r = stick_.radius * s.scale();
  dl.AddCircleFilled(c, r, IM_COL32(40, 40, 48, 150), 48);
  dl.AddCircle(c, r, IM_COL32(220, 220, 230, 200), 48, 3.0f);
  const float travel = (stick_.radius - stick_.knob_radius) * s.scale();
  const Vec2 d = shown_deflection();
  const ImVec2 k(c.x + d.x * travel, c.y - d.y * travel);
  dl.AddCircleFilled(k, stick_.knob_radius * s.scale(), IM_COL32(205, 205, 215, 230), 32);
}

void InterfaceDrawer::draw_adverts(ImDrawList& dl, const ScreenSpace& s) {
  const AdvertLayout boxes(s.canvas());
  auto box = [&](const ReferenceBox& b, uint32_t fill, uint32_t border) {
    ImVec2 tl, br;
    screen_box(s, b.lo, b.hi, tl, br);
    dl.AddRectFilled(tl, br, fill);
    if (border) dl.AddRect(tl, br, border, 0.0f, 0, 2.0f);
  };
  auto label = [&](const ReferenceBox& b, const char* text, float size) {
    draw_text(dl, s, b.lo, b.hi, text, size * s.scale(), IM_COL32(255, 255, 255, 255),
              static_cast<int>(TextAlignment::Center));
  };
  const Advertising* ads = world_.find_service<Advertising>();
  if (ads && ads->banner_visible() && ads->loaded(AdKind::Banner)) {
    box(boxes.banner, IM_COL32(30, 90, 160, 255), IM_COL32(230, 230, 240, 255));
    label(boxes.banner, "Advertisement", 22.0f);
  }
  if (rewarded_open_ && !interstitial_open_) {
    box(boxes.rewarded, IM_COL32(70, 40, 110, 245), IM_COL32(240, 220, 255, 255));
    label(boxes.rewarded, "Rewarded video\n(placeholder)", 34.0f);
    box(boxes.rewarded_close, IM_COL32(200, 60, 60, 255), 0);
    label(boxes.rewarded_close, "X", 36.0f);
  }
  if (interstitial_open_) {
    box(boxes.interstitial, IM_COL32(20, 110, 70, 250), 0);
    label(boxes.interstitial, "Advertisement\n(placeholder)", 56.0f);
    box(boxes.interstitial_close, IM_COL32(200, 60, 60, 255), 0);
    label(boxes.interstitial_close, "X", 40.0f);
  }
}

void InterfaceDrawer::draw_overlay_boxes(ImDrawList& dl) {
  const Overlay* overlay = world_.find_service<Overlay>();
  if (!overlay) return;
  ImFont* font = font_ ? font_ : ImGui::GetFont();
  for (size_t i = 0; i < overlay->box_count(); ++i) {
    const OverlayBox& b = overlay->boxes()[i];
    const ImVec2 tl(static_cast<float>(b.x), static_cast<float>(b.y));
    const ImVec2 br(static_cast<float>(b.x + b.width), static_cast<float>(b.y + b.height));
    dl.AddRectFilled(tl, br, IM_COL32(0, 0, 0, 170));
    dl.AddRect(tl, br, IM_COL32(255, 255, 255, 200));
    const float size = std::max(8.0f, 0.8f * static_cast<float>(b.height));
    const char* text = b.text.c_str();
    dl.AddText(font, size, ImVec2(tl.x + 4.0f, tl.y + 0.5f * (br.y - tl.y - size)),
               IM_COL32(255, 255, 255, 255), text, text + b.text.size());
  }
}

}  // namespace engine::window
