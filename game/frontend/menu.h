#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/registry.h"

namespace engine {
class AudioSource;
class Button;
class Image;
class Object;
}  // namespace engine

namespace game {

class camera_trns;

// The main menu: one per menu scene. It shows one page of `menuitems` at a time (the one whose
// index is `number`), keeps the level buttons locked until saved progress unlocks them,
// switches sound effects and music, dresses the menu's rat in the chosen skin, hands the camera
// to the shop on page 5 and starts a level behind the loading page.
//
// Pages: 0 main, 1 the level list (where the menu opens when "lvl_load" is 1), 3 loading,
// 4 a page with an interstitial on every entry, 5 rat selection and shop; others only show.
class menu : public engine::Component {
 public:
  std::vector<engine::Handle<engine::Object>> menuitems;
  int32_t main_sound = 0;
  int32_t loaded_lvl = 0;
  int32_t number = 0;
  std::vector<engine::Handle<engine::Button>> levelbtn;
  engine::Handle<engine::AudioSource> sound;
  engine::Handle<engine::AudioSource> music;
  engine::Handle<engine::AudioSource> bg_music;
  engine::Handle<engine::Object> sound_off;
  engine::Handle<engine::Object> sound_on;
  engine::Handle<engine::Object> music_off;
  engine::Handle<engine::Object> music_on;
  engine::Handle<engine::Object> rats;
  engine::Handle<engine::Object> skin;
  engine::Handle<engine::Image> loadbar;
  int32_t player_num = 0;
  engine::Handle<engine::Object> player;
  std::vector<const engine::Material*> rat_material;
  engine::Handle<engine::Object> cam;
  engine::Handle<engine::Object> main_view;
  // Stands behind the button of the level after the one just cleared (gameplay::last_cleared),
  // a little larger, so that one click on the marked button starts the next level.
  engine::Handle<engine::Object> next_mark;

  // The loading page's interstitial is still to come in this visit of the menu.
  static inline bool Load_bool = false;

  static constexpr int32_t kMainPage = 0;
  static constexpr int32_t kLevelList = 1;
  static constexpr int32_t kLoadingPage = 3;
  static constexpr int32_t kInterstitialPage = 4;
  static constexpr int32_t kShopPage = 5;

  static constexpr double kLoadDelay = 3.0;     // seconds on the loading page before the load
  static constexpr float kLoadBarRate = 0.25f;  // of a full bar per second
  static constexpr float kMarkMargin = 10.0f;   // reference pixels around the marked button

  static void describe(engine::TypeBuilder<menu>& t);

 protected:
  void OnLoad() override;
  void OnBegin() override;
  void OnFrame() override;

 public:
  void menuitem(int value);
  void Soundoff();
  void Soundon();
  void Musicoff();
  void Musicon();
  void exit();
  void loadlevel(int level_value);
  void Load_level();

  // The shop's rig on `cam`, or null when the camera carries none.
  camera_trns* shop_rig() const;

 private:
  void follow_music();
  void dress_skin();
  void place_camera();
  void show_switches();
  void unlock_level_buttons();
  void mark_next_level();
  void show_page();
  void run_loading_page();
  void show_interstitial();
  void report_missing_references() const;

  std::vector<std::string> lock_keys_;  // "Lock" + (i + 1) for each level button, made once
};

}  // namespace game
