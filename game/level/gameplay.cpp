/*
 * Runs a level as a state machine over number. Each frame OnFrame handles the intro skip, advances
 * the countdown, compares the counters with the scene's LevelGoal, then brings cameras, counter
 * texts, skin and page in line with the state. gameitem is the central state change: it sets the
 * touchpad, map, timer and pause, and pays the clear reward. The task panel is not a state of its
 * own but a flag beside number, and leaving the level goes through a delayed scene load.
 */
#include "game/level/gameplay.h"

#include <charconv>

#include "engine/ads/advertising.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/level/camera_trns_task_view.h"
#include "game/level/level_goal.h"
#include "game/level/level_rules.h"
#include "game/level/object_switch.h"
#include "game/level/progress_keys.h"
#include "game/player/player_interact.h"

namespace game {
namespace {

// A bar filled to this or less counts as empty, so a remainder such as 0.004 left by float
// arithmetic still reads as dead.
constexpr float kDeadHealth = 0.01f;

// A counter text that the scene leaves unset is skipped; report_missing_references does not list
// the counters either.
void write_number(const engine::Handle<engine::Text>& text, int32_t value) {
  if (engine::Text* t = text.get()) t->set_number(value);
}

}  // namespace

void gameplay::describe(engine::TypeBuilder<gameplay>& t) {
  t.field("touchpad", &gameplay::touchpad)
      .field("Skin", &gameplay::Skin)
      .field("first_task", &gameplay::first_task)
      .field("game_items", &gameplay::game_items)
      .field("number", &gameplay::number)
      .field("players", &gameplay::players)
      .field("player", &gameplay::player)
      .field("timer", &gameplay::timer)
      .field("player_num", &gameplay::player_num)
      .field("closed_buttons", &gameplay::closed_buttons)
      .field("my_scene", &gameplay::my_scene)
      .field("burgers", &gameplay::burgers)
      .field("shirts", &gameplay::shirts)
      .field("apple", &gameplay::apple)
      .field("cup", &gameplay::cup)
      .field("spider", &gameplay::spider)
      .field("time", &gameplay::time)
      .field("burgers_amount", &gameplay::burgers_amount)
      .field("apple_amount", &gameplay::apple_amount)
      .field("shirts_amount", &gameplay::shirts_amount)
      .field("task_screen", &gameplay::task_screen)
      .field("main_cam", &gameplay::main_cam)
      .field("start_cam", &gameplay::start_cam)
      .field("task_cam", &gameplay::task_cam)
      .field("map", &gameplay::map)
      .static_field("dying", &gameplay::dying)
      .static_field("ads_bool", &gameplay::ads_bool)
      .static_field("timer_bool", &gameplay::timer_bool)
      .static_field("last_cleared", &gameplay::last_cleared)
      .op("gameitem", &gameplay::gameitem)
      .op("open_first_task", &gameplay::open_first_task)
      .op("skip_intro", &gameplay::skip_intro)
      .op("close_first_task", &gameplay::close_first_task)
      .op("open_task", &gameplay::open_task)
      .op("close_task", &gameplay::close_task)
      .op("cleared", &gameplay::cleared)
      .op("failed", &gameplay::failed)
      .op("home", &gameplay::home)
      .op("next_level", &gameplay::next_level)
      .op("restart", &gameplay::restart)
      .op("menutoback", &gameplay::menutoback)
      .op("BackTomenu", &gameplay::BackTomenu)
      .op("UpdateLevelTimer", &gameplay::UpdateLevelTimer);
}

// --- lifecycle -------------------------------------------------------------------------------

// The advertising service is made on first use; made here, the first interstitial of the level
// costs no allocation in the frame that asks for it.
void gameplay::OnLoad() {
  engine::Advertising::of(world());
}

void gameplay::OnBegin() {
  // Statics outlive a scene load. Without this reset a level restarted after a clear would find
  // ads_bool false and pay no reward.
  ads_bool = true;
  timer_bool = true;
  const int build_index = world().active_scene_index();
  goal_ = world().find_single<LevelGoal>();
  // The countdown runs down this copy, so the goal's own value stays as the scene wrote it.
  timer = goal_ ? goal_->countdown : kDefaultCountdown;
  activate(first_task, false);
  set_task_camera(false);
  player_num = progress::read(world(), progress::kPlayer);
  // Opening the briefing leaves number at kIntro; play starts when close_first_task calls
  // gameitem(kPlaying).
  invoke("open_first_task", kFirstTaskDelay);
  // The active scene's index replaces any value the field was loaded with; restart reloads by it
  // and cleared hands it to the menu through last_cleared.
  my_scene = build_index;
  lock_key_ = progress::lock_key(my_scene);
  burgers_amount = 0;
  apple_amount = 0;
  shirts_amount = 0;
  activate(map, false);
  dying = false;
  last_cleared = 0;
  number = kIntro;
  report_missing_references();
}

void gameplay::OnFrame() {
  if (number == kIntro && skip_asked()) skip_intro();
  run_countdown();
  // The open task panel holds play as the pause page does, though the level stays in play.
  if ((number == kIntro || number == kPlaying) && !task_panel_open_) world().set_time_scale(1.0f);
  test_goal();
  switch_cameras();
  write_counters();
  if (player_interact* rat = interactions()) {
    if (const engine::Image* health = rat->health_bar.get();
        health && health->fill() <= kDeadHealth) {
      // Only OnBegin sets this back here, so a health bar that refills later does not clear it.
      dying = true;
    }
  }
  dress_skin();
  // Last in the frame, so a state change made above, such as a time-out in run_countdown, shows
  // its page in the same frame.
  show_page();
}

void gameplay::run_countdown() {
  // Both tests are needed: open_task stops the clock through timer_bool while number can stay at
  // kPlaying, and OnBegin sets timer_bool during the intro, when the clock must not run yet.
  if (!timer_bool || number != kPlaying) return;
  timer -= world().time().frame_time;
  UpdateLevelTimer(timer);
  // With 0.11 s left and a 0.02 s frame, timer becomes 0.09, which is below 0.1, so the level
  // fails on this frame.
  if (timer < kTimeOut) {
    timer_bool = false;
    gameitem(kFailed);
  }
}

void gameplay::test_goal() {
  LevelProgress progress;
  progress.burgers = burgers_amount;
  progress.apples = apple_amount;
  progress.shirts = shirts_amount;
  if (player_interact* rat = interactions()) {
    progress.enemies = rat->enemy;
    progress.plates = rat->plate;
    if (const engine::Image* drink = rat->drink_bar.get()) progress.drink = drink->fill();
  }
  const LevelGoal* goal = goal_.get();
  // Without a LevelGoal this test never clears the level; only a direct call of cleared can.
  if (goal == nullptr) return;
  const GoalCheck check = goal_check(*goal, progress);
  if (!check.holds) return;
  // A delay of 0 clears inside this frame, before the cameras and the page are updated.
  if (check.delay <= 0.0f) {
    cleared();
  } else {
    invoke("cleared", check.delay);
  }
}

void gameplay::switch_cameras() {
  if (number == kIntro) {
    activate(main_cam, false);
    activate(start_cam, true);
    return;
  }
  activate(start_cam, false);
  const engine::Camera* task = task_camera();
  // The task camera's enabled flag decides this anew every frame past the intro, so code that
  // wants main_cam back must also disable the task camera. A scene with no task camera keeps
  // main_cam on.
  activate(main_cam, task == nullptr || !task->enabled());
}

void gameplay::write_counters() {
  write_number(burgers, burgers_amount);
  write_number(shirts, shirts_amount);
  write_number(apple, apple_amount);
  player_interact* rat = interactions();
  // Plates and enemies are counted by player_interact, not here, and show as 0 when the scene has
  // none.
  write_number(cup, rat ? rat->plate : 0);
  write_number(spider, rat ? rat->enemy : 0);
}

void gameplay::dress_skin() {
  // player_num comes from saved progress and need not fit this scene's list; an index out of range
  // leaves the skin's material alone.
  if (player_num < 0 || static_cast<size_t>(player_num) >= players.size()) return;
  engine::Object* skin = Skin.get();
  engine::Renderer* renderer = skin ? skin->get_component<engine::Renderer>() : nullptr;
  if (renderer == nullptr) return;
  if (renderer->materials.empty()) {
    renderer->materials.push_back(players[player_num]);
  } else {
    // Only the first material slot is replaced; others on the renderer are kept. As this runs
    // every frame, a change of player_num shows on the next one.
    renderer->materials[0] = players[player_num];
  }
}

void gameplay::show_page() {
  for (size_t i = 0; i < game_items.size(); ++i) {
    // The state doubles as the page index. With five pages, kButtonPage (4) shows the last one,
    // while kLeaving (5) matches none and hides them all.
    activate(game_items[i], number >= 0 && static_cast<size_t>(number) == i);
  }
}

// --- operations ------------------------------------------------------------------------------

void gameplay::gameitem(int value) {
  // Only the state changes here; the page itself follows when show_page next runs.
  number = value;
  if (value == kPlaying) {
    activate(touchpad, true);
    activate(map, true);
    timer_bool = true;
    world().set_time_scale(1.0f);
    return;
  }
  activate(touchpad, false);
  activate(map, false);
  timer_bool = false;
  // The page a button opens is the pause: nothing moves, bites, counts down or plays behind it.
  if (value == kButtonPage) world().set_time_scale(0.0f);
  if (value == kFailed || value == kButtonPage) {
    show_interstitial();
  } else if (value == kCleared && ads_bool) {
    // test_goal goes on calling cleared while the goal holds, so this flag must drop on the first
    // pass; otherwise 200 coins would be added and an interstitial requested every time.
    ads_bool = false;
    progress::add(world(), progress::kGameScore, kClearReward);
    // gameitem is also registered as an operation, and a direct call with kCleared has no
    // SaveTogether around it, so the reward is flushed here and not left to cleared.
    progress::flush(world());
    show_interstitial();
  }
}

void gameplay::open_first_task() {
  activate(first_task, true);
}

// The briefing opens now rather than at the end of the intro; closed early, it must not open
// again when the intro's time runs out.
void gameplay::skip_intro() {
  if (number != kIntro) return;
  const engine::Object* briefing = first_task.get();
  // A further tap while the briefing is already up has nothing to cancel or open.
  if (briefing != nullptr && briefing->active_self()) return;
  cancel_invoke("open_first_task");
  open_first_task();
}

void gameplay::close_first_task() {
  Camera_trns_task_view* rig = task_view();
  if (rig) rig->current_view = player;
  activate(first_task, false);
  // Must go along with activating main_cam below: if the task camera stayed enabled,
  // switch_cameras would turn main_cam off again on the next frame.
  set_task_camera(false);
  activate(main_cam, true);
  if (rig) rig->numb = Camera_trns_task_view::kNoView;
  // The countdown starts here, since run_countdown waits for kPlaying; time spent in the intro and
  // the briefing costs the player nothing.
  gameitem(kPlaying);
}

void gameplay::open_task() {
  Camera_trns_task_view* rig = task_view();
  // Until one of the task views is picked, the rig heads for the playing camera's placement.
  if (rig) rig->current_view = main_cam;
  activate(task_screen, true);
  activate(closed_buttons, false);
  if (rig) rig->numb = Camera_trns_task_view::kNoView;
  timer_bool = false;
  activate(map, false);
  // number is not changed by the panel, so without this flag OnFrame would set the time scale back
  // to 1 on the next frame of play.
  task_panel_open_ = true;
  world().set_time_scale(0.0f);
  show_interstitial();
}

void gameplay::close_task() {
  Camera_trns_task_view* rig = task_view();
  // Left on the last task view, the rig would go on setting that view as its target every
  // frame instead of following the rat.
  if (rig) {
    rig->current_view = player;
    rig->numb = Camera_trns_task_view::kNoView;
  }
  activate(task_screen, false);
  task_panel_open_ = false;
  // Closing the panel ends in kPlaying whatever the state was when it opened, and this call also
  // lifts the time scale of 0 that open_task set.
  gameitem(kPlaying);
  set_task_camera(false);
  activate(main_cam, true);
  activate(closed_buttons, true);
  timer_bool = true;
  activate(map, true);
}

void gameplay::cleared() {
  // The reward gameitem pays and the unlock reach the disk in one transaction: saved apart, a
  // game killed between the two kept the coins and lost the level, and the replay paid again.
  progress::SaveTogether together(world());
  gameitem(kCleared);
  last_cleared = my_scene;
  // Tested after gameitem, so a scene without a build index still shows its cleared page and pays
  // the reward; only the unlock is skipped.
  if (lock_key_.empty()) {
    engine::log_line("gameplay: scene \"" + world().active_scene_name() +
                     "\" has no build index; no level is unlocked");
    return;
  }
  // Unlike the reward, this needs no guard against repeated calls: writing 1 again leaves the
  // level unlocked.
  progress::write(world(), lock_key_, 1);
  progress::flush(world());
}

void gameplay::failed() {
  // gameitem(kFailed) does not touch the time scale, so the freeze has to be set here.
  world().set_time_scale(0.0f);
  gameitem(kFailed);
}

void gameplay::home() {
  // OnFrame leaves the time scale alone in kLeaving, so a pause has to be lifted here or the level
  // would stay frozen while the exit delay is pending.
  world().set_time_scale(1.0f);
  number = kLeaving;
  // Written before the delayed load because the menu chooses its opening page from it; next_level
  // writes 1 at the same point.
  progress::write(world(), progress::kLevelLoad, 0);
  invoke("menutoback", kExitDelay);
  show_interstitial();
}

void gameplay::next_level() {
  world().set_time_scale(1.0f);
  number = kLeaving;
  progress::write(world(), progress::kLevelLoad, 1);
  invoke("BackTomenu", kExitDelay);
}

void gameplay::restart() {
  // The restart may come from a page that froze the game, and the time scale is put back before
  // the scene is loaded again.
  world().set_time_scale(1.0f);
  world().load_scene(my_scene);
}

void gameplay::menutoback() {
  world().load_scene(kMenuScene);
  world().set_time_scale(1.0f);
}

// The menu opens on the page "lvl_load" names; next_level wrote 1, the level list, so the
// player picks the next level there.
void gameplay::BackTomenu() {
  world().load_scene(kMenuScene);
  world().set_time_scale(1.0f);
}

void gameplay::UpdateLevelTimer(float totalSeconds) {
  engine::Text* text = time.get();
  if (text == nullptr) return;
  char shown[kCountdownTextSize];
  // run_countdown calls this every frame while the clock runs, so the digits go through a stack
  // buffer and are assigned by length, with no temporary string.
  const size_t n = format_countdown(totalSeconds, shown);
  text->text.assign(shown, n);
}

// --- helpers ---------------------------------------------------------------------------------

// A tap or click anywhere off the controls (the named button "Fire1"), Space or Return.
bool gameplay::skip_asked() {
  const engine::Input& input = world().input();
  return input.button_down(kSkipButton) || input.key_down(kSkipKey) ||
         input.key_down(kSkipOtherKey);
}

player_interact* gameplay::interactions() {
  player_interact* rat = interactions_.get();
  // A handle can still resolve to an object that has been switched off, so an inactive rat also
  // triggers a new search, which may find another one.
  if (rat == nullptr || !rat->object().active_in_scene()) {
    rat = world().find_single<player_interact>();
    interactions_ = rat;
    // OnFrame, test_goal and write_counters all ask for the rat each frame. The flag limits the
    // message to one per absence: it is set by the first failed search and drops once a rat is
    // found.
    if (rat == nullptr && !missing_interactions_logged_) {
      engine::log_line(
          "gameplay: no player_interact in the scene; the rat's counters and bars "
          "are not read");
    }
    missing_interactions_logged_ = rat == nullptr;
  }
  return rat;
}

// Cached like interactions, but a missing rig is not logged; callers must test for null, as the
// task panel works without one.
Camera_trns_task_view* gameplay::task_view() {
  Camera_trns_task_view* rig = task_view_.get();
  if (rig == nullptr || !rig->object().active_in_scene()) {
    rig = world().find_single<Camera_trns_task_view>();
    task_view_ = rig;
  }
  return rig;
}

engine::Camera* gameplay::task_camera() const {
  engine::Object* cam = task_cam.get();
  return cam ? cam->get_component<engine::Camera>() : nullptr;
}

void gameplay::set_task_camera(bool enabled) {
  if (engine::Camera* cam = task_camera()) cam->set_enabled(enabled);
}

void gameplay::show_interstitial() {
  engine::Advertising::of(world()).show_interstitial();
}

// Reports and carries on, in one line at most: with only touchpad and map unset, the list reads
// "touchpad, map".
void gameplay::report_missing_references() const {
  std::string missing;
  auto note = [&](const char* name, bool present) {
    if (present) return;
    if (!missing.empty()) missing += ", ";
    missing += name;
  };
  note("touchpad", static_cast<bool>(touchpad));
  note("Skin", static_cast<bool>(Skin));
  note("first_task", static_cast<bool>(first_task));
  note("player", static_cast<bool>(player));
  note("closed_buttons", static_cast<bool>(closed_buttons));
  note("time", static_cast<bool>(time));
  note("task_screen", static_cast<bool>(task_screen));
  note("main_cam", static_cast<bool>(main_cam));
  note("start_cam", static_cast<bool>(start_cam));
  note("task_cam", static_cast<bool>(task_cam));
  note("map", static_cast<bool>(map));
  if (!missing.empty()) {
    engine::log_line("gameplay on \"" + object().name() + "\": not set in the scene: " + missing);
  }
}

}  // namespace game
