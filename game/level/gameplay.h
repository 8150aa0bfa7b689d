#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/registry.h"

namespace engine {
class Camera;
class Object;
class Text;
}  // namespace engine

namespace game {

class Camera_trns_task_view;
class LevelGoal;
class player_interact;

// The level controller: one per level scene. It runs the level from its intro to the exit the
// player takes: the first task briefing, the countdown and the goal test of the scene's
// LevelGoal, the cleared and failed pages, the coin reward, the unlock key, the task panel, the
// counters on screen, the rat's skin and which of the level's cameras is live.
//
// `number` is the level state and selects the page of `game_items` that shows:
// 0 intro, 1 playing, 2 failed, 3 cleared, 4 the pause (a page a button opens), 5 leaving.
// The pause and the open task panel hold the game still (time scale 0).
class gameplay : public engine::Component {
 public:
  engine::Handle<engine::Object> touchpad;
  engine::Handle<engine::Object> Skin;
  engine::Handle<engine::Object> first_task;
  std::vector<engine::Handle<engine::Object>> game_items;
  int32_t number = 0;
  std::vector<const engine::Material*> players;
  engine::Handle<engine::Object> player;
  float timer = 0.0f;
  int32_t player_num = 0;
  engine::Handle<engine::Object> closed_buttons;
  int32_t my_scene = 0;
  engine::Handle<engine::Text> burgers;
  engine::Handle<engine::Text> shirts;
  engine::Handle<engine::Text> apple;
  engine::Handle<engine::Text> cup;
  engine::Handle<engine::Text> spider;
  engine::Handle<engine::Text> time;
  int32_t burgers_amount = 0;
  int32_t apple_amount = 0;
  int32_t shirts_amount = 0;
  engine::Handle<engine::Object> task_screen;
  engine::Handle<engine::Object> main_cam;
  engine::Handle<engine::Object> start_cam;
  engine::Handle<engine::Object> task_cam;
  engine::Handle<engine::Object> map;

  // Class-wide flags, reset when a level starts.
  static inline bool dying = false;       // the rat has died in this level
  static inline bool ads_bool = false;    // the clear reward is still to be paid
  static inline bool timer_bool = false;  // the countdown may run
  // The build index of the level cleared in this visit of a level, 0 when none: the menu marks
  // the level after it on its level list.
  static inline int32_t last_cleared = 0;

  static constexpr int32_t kIntro = 0;
  static constexpr int32_t kPlaying = 1;
  static constexpr int32_t kFailed = 2;
  static constexpr int32_t kCleared = 3;
  static constexpr int32_t kButtonPage = 4;
  static constexpr int32_t kLeaving = 5;

  static constexpr int32_t kClearReward = 200;
  static constexpr float kTimeOut = 0.1f;  // the level fails once less than this is left
  static constexpr double kFirstTaskDelay = 10.0;
  static constexpr double kExitDelay = 3.0;
  static constexpr int kMenuScene = 0;  // build index of the main menu
  // What skips the intro: a tap or click off the controls, and two keys.
  static constexpr const char* kSkipButton = "Fire1";
  static constexpr const char* kSkipKey = "Space";
  static constexpr const char* kSkipOtherKey = "Return";

  static void describe(engine::TypeBuilder<gameplay>& t);

 protected:
  void OnLoad() override;
  void OnBegin() override;
  void OnFrame() override;

 public:
  void gameitem(int value);
  void open_first_task();
  // Opens the first briefing at once during the intro (a tap, Space or Return); any other time
  // it does nothing.
  void skip_intro();
  void close_first_task();
  void open_task();
  void close_task();
  void cleared();
  void failed();
  void home();
  void next_level();
  void restart();
  void menutoback();
  void BackTomenu();
  void UpdateLevelTimer(float totalSeconds);

  // The rat's interactions and the task-view rig of this scene (found by type, null when the
  // scene has none).
  player_interact* interactions();
  Camera_trns_task_view* task_view();

 private:
  bool skip_asked();
  void run_countdown();
  void test_goal();
  void switch_cameras();
  void write_counters();
  void dress_skin();
  void show_page();
  engine::Camera* task_camera() const;
  void set_task_camera(bool enabled);
  void show_interstitial();
  void report_missing_references() const;

  engine::Handle<player_interact> interactions_;
  engine::Handle<Camera_trns_task_view> task_view_;
  std::string lock_key_;  // "Lock" + my_scene, made once
  bool task_panel_open_ = false;
  bool missing_interactions_logged_ = false;

  engine::Handle<LevelGoal> goal_;  // the scene's goal, found at level start (null: none)
};

}  // namespace game
