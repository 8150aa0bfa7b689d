// The keyboard as a player uses it on the shipped game, through the window's own event handling:
// the keys that work a level's controls (pause, tasks, the task views), how fast the arrow keys
// turn the rat, the question before the menu quits, and the window's own full-screen keys.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/script.h"
#include "engine/ads/ad_settings.h"
#include "engine/content/loader.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/platform/platform.h"
#include "engine/register_engine_components.h"
#include "engine/store/key_value_store.h"
#include "engine/window/interface_draw.h"
#include "engine/window/window.h"
#include "game/level/camera_trns_task_view.h"
#include "game/level/gameplay.h"
#include "game/register_game_components.h"
#include "tests/window/shipped_game.h"

namespace {
using engine::window::InterfaceDrawer;

constexpr double kFrame = 1.0 / 60.0;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

class Keyboard : public engine::window::testing::ShippedGame {
 protected:
  void SetUp() override {
    ShippedGame::SetUp();
    drawer_ = std::make_unique<InterfaceDrawer>(*world_);
  }
  void TearDown() override {
    drawer_.reset();
    ShippedGame::TearDown();
  }

  // Without full-screen advertisements unless asked: the pause and the task panel each bring
  // one, which the player closes before anything else.
  void load(int build_index, bool interstitials = false) {
    load_scene(build_index);
    if (auto* ads = world_->find_single<engine::AdSettings>()) {
      ads->interstitial_loaded = interstitials;
    }
  }
  // A frame as the window runs one: its events, then the world's step.
  void frame() {
    drawer_->begin_frame(kWidth, kHeight);
    world_->step_frame(kFrame);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void seconds(double s) { frames(static_cast<int>(std::lround(s / kFrame))); }
  void key(Uint32 type, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    drawer_->handle_event(e, kWidth, kHeight);
  }
  // Pressed, held for a tenth of a second, let go: a person's tap.
  void tap(SDL_Keycode sym) {
    key(SDL_KEYDOWN, sym);
    seconds(0.1);
    key(SDL_KEYUP, sym);
    frames(2);
  }
  // Into play, past the intro and the briefing, by the keys alone.
  void play_level(int build_index, bool interstitials = false) {
    load(build_index, interstitials);
    seconds(10.2);
    ASSERT_TRUE(active("FirstTask"));
    tap(SDLK_RETURN);
    ASSERT_EQ(level().number, 1);
  }
  bool active(const char* path) {
    engine::Object* o = world_->find_object(path, true);
    EXPECT_NE(o, nullptr) << path;
    return o && o->active_in_scene();
  }
  game::gameplay& level() { return *world_->find_single<game::gameplay>(); }
  float rat_yaw() {
    const engine::Vec3 f = world_->find_with_tag("Player")->forward();
    return glm::degrees(std::atan2(f.x, f.z));
  }

  std::unique_ptr<InterfaceDrawer> drawer_;
};

TEST_F(Keyboard, HeldKeysReachTheGameAsHeldUntilLetGo) {
  load(1);
  key(SDL_KEYDOWN, SDLK_f);
  drawer_->begin_frame(kWidth, kHeight);
  EXPECT_TRUE(world_->input().key_down("F"));
  EXPECT_TRUE(world_->input().key_held("F"));
  world_->step_frame(kFrame);
  frame();
  EXPECT_FALSE(world_->input().key_down("F")) << "pressed in one frame only";
  EXPECT_TRUE(world_->input().key_held("F"));
  key(SDL_KEYUP, SDLK_f);
  frame();
  EXPECT_FALSE(world_->input().key_held("F"));
}

TEST_F(Keyboard, PAndEscapeOpenAndCloseThePauseAndTabTheTasks) {
  play_level(1);
  for (SDL_Keycode pause : {SDLK_p, SDLK_ESCAPE}) {
    SCOPED_TRACE(SDL_GetKeyName(pause));
    tap(pause);
    EXPECT_EQ(level().number, 4);
    EXPECT_TRUE(active("LevelUI/Pages/Paused"));
    tap(pause);
    EXPECT_EQ(level().number, 1);
    EXPECT_FALSE(active("LevelUI/Pages/Paused"));
  }
  tap(SDLK_TAB);
  EXPECT_TRUE(active("TaskScreen"));
  tap(SDLK_2);  // the second task's view
  auto* rig = world_->find_single<game::Camera_trns_task_view>();
  ASSERT_NE(rig, nullptr);
  EXPECT_EQ(rig->numb, 1);
  tap(SDLK_ESCAPE);
  EXPECT_FALSE(active("TaskScreen"));
  EXPECT_EQ(level().number, 1) << "Escape closed the panel and did not pause as well";
  tap(SDLK_TAB);
  tap(SDLK_TAB);
  EXPECT_FALSE(active("TaskScreen"));
}

TEST_F(Keyboard, AFullScreenAdvertisementTakesNoKeyButEscapeWhichClosesIt) {
  play_level(1, true);
  tap(SDLK_p);
  ASSERT_TRUE(drawer_->interstitial_open());
  ASSERT_EQ(level().number, 4);
  tap(SDLK_p);
  EXPECT_EQ(level().number, 4) << "a key went through the advertisement";
  tap(SDLK_ESCAPE);
  EXPECT_FALSE(drawer_->interstitial_open());
  EXPECT_EQ(level().number, 4) << "the Escape that closed it did not resume as well";
  tap(SDLK_ESCAPE);
  EXPECT_EQ(level().number, 1);
}

TEST_F(Keyboard, TheArrowKeysTurnTheRatAtAPaceToSteerBy) {
  play_level(1);
  // A quarter-second tap turns it by about thirty degrees, at 120 degrees a second; held, it
  // goes on round at that rate.
  const float before = rat_yaw();
  key(SDL_KEYDOWN, SDLK_RIGHT);
  seconds(0.25);
  key(SDL_KEYUP, SDLK_RIGHT);
  frames(30);
  const float tapped = engine::wrap_degrees_180(rat_yaw() - before);
  EXPECT_GT(tapped, 20.0f);
  EXPECT_LT(tapped, 40.0f);
  key(SDL_KEYDOWN, SDLK_LEFT);
  seconds(1.0);
  key(SDL_KEYUP, SDLK_LEFT);
  frames(30);
  const float held = engine::wrap_degrees_180(rat_yaw() - before - tapped);
  EXPECT_NEAR(held, -120.0f, 15.0f);
}

TEST_F(Keyboard, EscapeInTheMenuAsksBeforeQuitting) {
  load(0);
  frames(2);
  tap(SDLK_ESCAPE);
  EXPECT_TRUE(active("UI/Pages/QuitConfirm"));
  EXPECT_FALSE(world_->platform().quit_requested());
  tap(SDLK_n);
  EXPECT_FALSE(active("UI/Pages/QuitConfirm"));
  EXPECT_TRUE(active("UI/Pages/Main"));
  tap(SDLK_ESCAPE);
  tap(SDLK_ESCAPE);  // Escape on the question is "no"
  EXPECT_TRUE(active("UI/Pages/Main"));
  EXPECT_FALSE(world_->platform().quit_requested());
  tap(SDLK_ESCAPE);
  tap(SDLK_y);
  EXPECT_TRUE(world_->platform().quit_requested());
}

// The script runner's key command works the same controls as the window's keyboard.
TEST_F(Keyboard, AScriptsKeysWorkTheControlsToo) {
  load(1);
  std::vector<app::ScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(app::parse_script(
      "wait 10.2s\nkey Return\nwait 0.1s\nexpect gameplay.number == 1\nkey P\nwait 0.1s\n"
      "expect gameplay.number == 4\nkey Escape for 0.2s\nexpect gameplay.number == 1\n"
      "key Tab\nwait 0.1s\nexpect active TaskScreen\nkey \"Left Shift\" for 0.3s\n",
      commands, error))
      << error;
  app::ScriptRunner runner(std::move(commands));
  runner.set_echo(false);
  auto status = app::ScriptRunner::Status::Running;
  for (int i = 0; i < 60 * 20 && status == app::ScriptRunner::Status::Running; ++i) {
    status = runner.before_frame(*world_);
    world_->step_frame(kFrame);
  }
  EXPECT_EQ(status, app::ScriptRunner::Status::Passed) << runner.failure();
  EXPECT_FALSE(app::parse_script("key Escpae\n", commands, error));
  EXPECT_NE(error.find("no key is named \"Escpae\""), std::string::npos) << error;
}

// F11 and Alt+Enter belong to the window: they switch full screen and never reach the game.
TEST(WindowKeys, F11AndAltEnterSwitchFullScreenAndTheGameNeverHearsThem) {
  engine::window::WindowOptions options;
  options.width = 640;
  options.height = 360;
  options.vsync = false;
  std::string error;
  auto window = engine::window::Window::open(options, error);
  ASSERT_TRUE(window) << error;
  engine::World world;
  InterfaceDrawer drawer(world, engine::window::InterfaceBindings::defaults());
  auto push_key = [&window](SDL_Keycode sym, Uint16 mod) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event e{};
      e.type = type;
      e.key.keysym.sym = sym;
      e.key.keysym.mod = mod;
      e.key.windowID = SDL_GetWindowID(window->sdl_window());
      SDL_PushEvent(&e);
    }
  };
  auto settle = [&] {
    // The display takes a moment to answer a change of mode.
    for (int i = 0; i < 20; ++i) {
      window->begin_frame(&drawer);
      SDL_Delay(10);
    }
  };
  ASSERT_FALSE(window->fullscreen());
  push_key(SDLK_F11, KMOD_NONE);
  settle();
  EXPECT_TRUE(window->fullscreen());
  EXPECT_FALSE(world.input().key_down("F11"));
  push_key(SDLK_RETURN, KMOD_LALT);
  settle();
  EXPECT_FALSE(window->fullscreen());
  EXPECT_FALSE(world.input().key_down("Return")) << "Alt+Enter is not Enter to the game";
  EXPECT_FALSE(world.input().key_held("Return"));
}

}  // namespace
