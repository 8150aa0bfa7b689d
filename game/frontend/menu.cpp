/*
 * Drives the main menu as a state refreshed frame by frame: the operations mostly change the page
 * number, the sound switch or a source's volume, and OnFrame carries that state to the pages,
 * controls, camera and saved progress. OnBegin must run first, since it reads the saved values
 * that OnFrame uses or writes back and makes the keys that unlock the level buttons. A level start
 * goes from loadlevel through the loading page to a delayed Load_level, which either changes the
 * scene or returns to the level list.
 */
#include "game/frontend/menu.h"

#include "engine/ads/advertising.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "game/frontend/camera_trns.h"
#include "game/level/gameplay.h"
#include "game/level/object_switch.h"
#include "game/level/progress_keys.h"

namespace game {

void menu::describe(engine::TypeBuilder<menu>& t) {
  // The string "Load_level" below is also what loadlevel passes to invoke, so the two must change
  // together.
  t.field("menuitems", &menu::menuitems)
      .field("main_sound", &menu::main_sound)
      .field("loaded_lvl", &menu::loaded_lvl)
      .field("number", &menu::number)
      .field("levelbtn", &menu::levelbtn)
      .field("sound", &menu::sound)
      .field("music", &menu::music)
      .field("bg_music", &menu::bg_music)
      .field("sound_off", &menu::sound_off)
      .field("sound_on", &menu::sound_on)
      .field("music_off", &menu::music_off)
      .field("music_on", &menu::music_on)
      .field("rats", &menu::rats)
      .field("skin", &menu::skin)
      .field("loadbar", &menu::loadbar)
      .field("player_num", &menu::player_num)
      .field("player", &menu::player)
      .field("rat_material", &menu::rat_material)
      .field("cam", &menu::cam)
      .field("main_view", &menu::main_view)
      .field("next_mark", &menu::next_mark)
      .static_field("Load_bool", &menu::Load_bool)
      .op("menuitem", &menu::menuitem)
      .op("Soundoff", &menu::Soundoff)
      .op("Soundon", &menu::Soundon)
      .op("Musicoff", &menu::Musicoff)
      .op("Musicon", &menu::Musicon)
      .op("exit", &menu::exit)
      .op("loadlevel", &menu::loadlevel)
      .op("Load_level", &menu::Load_level);
}

// --- lifecycle -------------------------------------------------------------------------------

// Made here, the advertising service costs no allocation in the frame of the first request.
void menu::OnLoad() {
  engine::Advertising::of(world());
}

void menu::OnBegin() {
  // The keys are made once, at start, for the buttons the scene gives.
  lock_keys_.clear();
  lock_keys_.reserve(levelbtn.size());
  for (size_t i = 0; i < levelbtn.size(); ++i) {
    // The key number is one above the index: levelbtn[0] gets lock_key(1). unlock_level_buttons
    // and mark_next_level rely on the same offset.
    lock_keys_.push_back(progress::lock_key(static_cast<int>(i) + 1));
  }
  engine::Advertising::of(world()).show_banner();
  Load_bool = true;
  enable(bg_music, true);
  world().set_time_scale(1.0f);
  // This read has to come before the first OnFrame, which writes main_sound back; without it the
  // field's own value would replace the saved switch.
  main_sound = progress::read(world(), progress::kMainSound);
  player_num = progress::read(world(), progress::kPlayer);
  // The switch on screen shows what the effects do: left at the scene's volume it would read
  // "on" on a fresh install while every effect stays silent.
  if (engine::AudioSource* effects = sound.get()) effects->volume = main_sound != 0 ? 1.0f : 0.0f;
  const int open_on = progress::read(world(), progress::kLevelLoad);
  // A saved value other than 0 or 1 leaves the page number the scene gave.
  if (open_on == 0) number = kMainPage;
  if (open_on == 1) number = kLevelList;
  // Buttons start locked whatever the scene says; unlock_level_buttons opens those whose key is
  // saved as 1.
  for (const auto& button : levelbtn) {
    if (engine::Button* b = button.get()) b->clickable = false;
  }
  if (engine::Image* bar = loadbar.get()) bar->set_fill(0.0f);
  engine::Object* camera = cam.get();
  const engine::Object* view = main_view.get();
  // Only the position is set here; the rotation follows in the first place_camera outside the shop
  // page.
  if (camera && view) camera->set_position(view->position());
  report_missing_references();
}

// The order matters in two places: player_num is read before dress_skin picks a material by it,
// and buttons are unlocked before mark_next_level, which marks only a clickable one.
void menu::OnFrame() {
  follow_music();
  progress::write(world(), progress::kMainSound, main_sound);
  player_num = progress::read(world(), progress::kPlayer);
  dress_skin();
  place_camera();
  show_switches();
  unlock_level_buttons();
  mark_next_level();
  show_page();
  if (number == kLoadingPage) run_loading_page();
}

// The volume of `music` serves as the switch and `bg_music` obeys it. Only exactly 1 counts as on:
// a setting of 0.5 silences the background.
void menu::follow_music() {
  engine::AudioSource* background = bg_music.get();
  const engine::AudioSource* setting = music.get();
  if (background == nullptr || setting == nullptr) return;
  background->volume = setting->volume == 1.0f ? 1.0f : 0.0f;
}

void menu::dress_skin() {
  // A number with no material, negative or past the list, leaves the skin as it is.
  if (player_num < 0 || static_cast<size_t>(player_num) >= rat_material.size()) return;
  engine::Object* body = skin.get();
  engine::Renderer* renderer = body ? body->get_component<engine::Renderer>() : nullptr;
  if (renderer == nullptr) return;
  // Only the first material slot is dressed. An empty list gets its slot once, and later frames
  // replace it rather than add more.
  if (renderer->materials.empty()) {
    renderer->materials.push_back(rat_material[player_num]);
  } else {
    renderer->materials[0] = rat_material[player_num];
  }
}

// On the shop page the shop's rig flies the camera; everywhere else the menu pins it.
void menu::place_camera() {
  const bool shop = number == kShopPage;
  activate(rats, shop);
  activate(player, !shop);
  camera_trns* rig = shop_rig();
  if (rig) rig->set_enabled(shop);
  // Pinning the camera on the shop page too would undo the rig's glide in each frame.
  if (shop) return;
  engine::Object* camera = cam.get();
  const engine::Object* view = main_view.get();
  if (camera == nullptr || view == nullptr) return;
  camera->set_position(view->position());
  camera->set_rotation(view->rotation());
}

// Each pair of controls follows its source's volume; a volume between 0 and 1 (set by hand in
// the scene) leaves the controls as they are.
void menu::show_switches() {
  auto follow = [](const engine::AudioSource* source, const engine::Handle<engine::Object>& on,
                   const engine::Handle<engine::Object>& off) {
    if (source == nullptr) return;
    // The control shown is the opposite of the state: at volume 1 the `off` control is active, at
    // 0 the `on` control.
    if (source->volume == 1.0f) {
      activate(on, false);
      activate(off, true);
    } else if (source->volume == 0.0f) {
      activate(on, true);
      activate(off, false);
    }
  };
  follow(music.get(), music_on, music_off);
  follow(sound.get(), sound_on, sound_off);
}

// Never locks a button again while the menu runs: progress only grows.
void menu::unlock_level_buttons() {
  // The keys date from OnBegin while levelbtn is an open field, so the shorter length keeps both
  // indexes in range; a button added later has no key and is left alone.
  const size_t n = levelbtn.size() < lock_keys_.size() ? levelbtn.size() : lock_keys_.size();
  for (size_t i = 0; i < n; ++i) {
    engine::Button* button = levelbtn[i].get();
    if (button && progress::read(world(), lock_keys_[i]) == 1) button->clickable = true;
  }
}

// The button that the clear unlocked ("Lock" + n opens levelbtn[n - 1]) is the next level's.
void menu::mark_next_level() {
  engine::Object* mark = next_mark.get();
  if (mark == nullptr) return;
  const int32_t cleared = gameplay::last_cleared;
  // With last_cleared at 2 the button is levelbtn[1]. A value below 1 or above the number of
  // buttons gives none, and the mark is hidden.
  const engine::Button* next = cleared >= 1 && static_cast<size_t>(cleared) <= levelbtn.size()
                                   ? levelbtn[static_cast<size_t>(cleared) - 1].get()
                                   : nullptr;
  const engine::RectPlacement* place = next != nullptr && next->clickable
                                           ? next->object().get_component<engine::RectPlacement>()
                                           : nullptr;
  engine::RectPlacement* mark_place = mark->get_component<engine::RectPlacement>();
  if (place == nullptr || mark_place == nullptr) {
    mark->set_active(false);
    return;
  }
  mark_place->anchor = place->anchor;
  mark_place->offset = place->offset;
  // The margin counts on both sides: a button of 200 by 60 gets a mark of 220 by 80.
  mark_place->size = place->size + engine::Vec3(2.0f * kMarkMargin, 2.0f * kMarkMargin, 0.0f);
  mark->set_active(true);
}

// A number outside the list, such as -1, hides all pages.
void menu::show_page() {
  for (size_t i = 0; i < menuitems.size(); ++i) {
    activate(menuitems[i], number >= 0 && static_cast<size_t>(number) == i);
  }
}

void menu::run_loading_page() {
  // Only the volume drops; main_sound keeps the player's choice, so the silence is not saved as a
  // switch turned off.
  if (engine::AudioSource* effects = sound.get()) effects->volume = 0.0f;
  if (engine::Image* bar = loadbar.get()) {
    // At 0.25 a second the bar has gained about 0.75 when the load comes due after 3 seconds.
    bar->set_fill(bar->fill() + world().time().frame_time * kLoadBarRate);
  }
}

// --- operations ------------------------------------------------------------------------------

void menu::menuitem(int value) {
  number = value;
  if (value == kInterstitialPage) show_interstitial();
  // OnBegin arms this flag, so a second try after a failed load shows no further interstitial.
  if (value == kLoadingPage && Load_bool) {
    Load_bool = false;
    show_interstitial();
  }
}

// The volume moves the controls on the next frame, and main_sound is what OnFrame saves; both must
// change together.
void menu::Soundoff() {
  if (engine::AudioSource* effects = sound.get()) effects->volume = 0.0f;
  main_sound = 0;
}

void menu::Soundon() {
  if (engine::AudioSource* effects = sound.get()) effects->volume = 1.0f;
  main_sound = 1;
}

// The music choice lives only in this source's volume; unlike the effects switch, the menu does
// not save it.
void menu::Musicoff() {
  if (engine::AudioSource* setting = music.get()) setting->volume = 0.0f;
}

void menu::Musicon() {
  if (engine::AudioSource* setting = music.get()) setting->volume = 1.0f;
}

void menu::exit() {
  world().platform().quit();
}

void menu::loadlevel(int level_value) {
  // Load_level reads this field when the delay ends, so a later call in the meantime changes which
  // level loads.
  loaded_lvl = level_value;
  invoke("Load_level", kLoadDelay);
  menuitem(kLoadingPage);
}

// A button that names a scene the build does not have would leave the player on the loading
// page for good; the level list comes back instead (the engine has logged the unknown index).
void menu::Load_level() {
  if (world().load_scene(loaded_lvl)) return;
  engine::log_line("menu: level " + std::to_string(loaded_lvl) +
                   " cannot be loaded; back to the level list");
  if (engine::Image* bar = loadbar.get()) bar->set_fill(0.0f);
  // The loading page silenced the effects; back on the list they follow the switch again.
  if (engine::AudioSource* effects = sound.get()) effects->volume = main_sound != 0 ? 1.0f : 0.0f;
  // Leaving the loading page also stops run_loading_page, which would otherwise silence the
  // effects again on the next frame.
  menuitem(kLevelList);
}

// --- helpers ---------------------------------------------------------------------------------

camera_trns* menu::shop_rig() const {
  engine::Object* camera = cam.get();
  return camera ? camera->get_component<camera_trns>() : nullptr;
}

void menu::show_interstitial() {
  engine::Advertising::of(world()).show_interstitial();
}

// Users of these handles skip their work when one is null, so this single line, with the names
// joined by commas, tells why part of the menu stays idle. next_mark is not listed; without it no
// button is marked.
void menu::report_missing_references() const {
  std::string missing;
  auto note = [&](const char* name, bool present) {
    if (present) return;
    if (!missing.empty()) missing += ", ";
    missing += name;
  };
  note("sound", static_cast<bool>(sound));
  note("music", static_cast<bool>(music));
  note("bg_music", static_cast<bool>(bg_music));
  note("sound_off", static_cast<bool>(sound_off));
  note("sound_on", static_cast<bool>(sound_on));
  note("music_off", static_cast<bool>(music_off));
  note("music_on", static_cast<bool>(music_on));
  note("rats", static_cast<bool>(rats));
  note("skin", static_cast<bool>(skin));
  note("loadbar", static_cast<bool>(loadbar));
  note("player", static_cast<bool>(player));
  note("cam", static_cast<bool>(cam));
  note("main_view", static_cast<bool>(main_view));
  if (!missing.empty()) {
    engine::log_line("menu on \"" + object().name() + "\": not set in the scene: " + missing);
  }
  // An unset `cam` is already named above, so this speaks only of a camera without its rig.
  if (cam && shop_rig() == nullptr) {
    engine::log_line("menu on \"" + object().name() +
                     "\": the camera carries no camera_trns; the shop page cannot browse rats");
  }
}

}  // namespace game
