// Goals in data: a level that brings its own LevelGoal plays and clears with no change of code,
// and a level scene without one has the default countdown and cannot be cleared.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/run.h"
#include "engine/core/log.h"
#include "engine/store/key_value_store.h"
#include "game/level/level_goal.h"
#include "level_fixture.h"

namespace game::test {
namespace {

namespace fs = std::filesystem;

// Level 13, written as an author would from docs/content.md: the kitchen with two apples and a
// water bowl, 60 seconds, both apples eaten and the drink bar full, cleared half a second later.
const char* kLevel13 = R"({
  "objects": [
    {"name": "Goal", "components": [{"type": "LevelGoal", "countdown": 60, "clear_delay": 0.5,
                                      "apples": 2, "drink_full": true}]},
    {"template": "templates/house/kitchen.json", "name": "Kitchen"},
    {"template": "templates/level/level.json", "name": "Level",
     "overrides": {
       "Rat": {"position": [0, 0, -2.5]},
       "LevelUI/Pages/Intro/Title": {"components": {"Text": {"text": "Level 13"}}},
       "LevelUI/FirstTask/Message": {"components": {"Text": {"text": "Eat 2 apples and drink."}}},
       "LevelUI/Pages/Playing/Counters/Burgers": {"active": false},
       "LevelUI/Pages/Playing/Counters/Shirts": {"active": false},
       "LevelUI/Pages/Playing/Counters/Plates": {"active": false},
       "LevelUI/Pages/Playing/Counters/Animals": {"active": false}
     }},
    {"template": "templates/items/apple.json", "name": "Apple1", "position": [2, 0, 0]},
    {"template": "templates/items/apple.json", "name": "Apple2", "position": [-2, 0, 1]},
    {"template": "templates/items/water.json", "name": "Water", "position": [0, 0, 2]}
  ]
})";

// Played as a person would: the stick, the controls, presses well apart.
const char* kPlay13 = R"(wait 10.1s
click StartButton
expect gameplay.number == 1
expect gameplay.timer <= 60
expect gameplay.timer >= 59.9
walk_to Apple1 within 0.3 timeout 10s
hold PickApple 0.2s
click EatApple
wait 1.1s
walk_to Apple2 within 0.3 timeout 10s
hold PickApple 0.2s
click EatApple
wait 1.1s
expect gameplay.apple_amount == 2
# Two apples are not the whole goal: the drink bar is still empty.
wait 1s
expect gameplay.number == 1
walk_to Water within 0.2 timeout 10s
hold DrinkButton 4.2s
expect player_interact.drink_bar.fill >= 0.99
# The goal holds now; the cleared page follows half a second after it.
expect gameplay.number == 1
wait 0.6s
expect gameplay.number == 3
expect active Cleared
expect store Lock13 == 1
)";

class NewLevel : public ::testing::Test {
 protected:
  void TearDown() override { engine::Log::set_echo(true); }

  TempDir dir;
};

TEST_F(NewLevel, ALevelWithItsOwnGoalPlaysAndClearsWithoutCode) {
  const fs::path content = dir.path() / "content";
  fs::copy(fs::path(RATGAME_SOURCE_DIR) / "content", content, fs::copy_options::recursive);
  std::ofstream(content / "scenes/level13.json") << kLevel13;
  nlohmann::json build = nlohmann::json::parse(std::ifstream(content / "build.json"));
  build["scenes"].push_back({{"index", 13}, {"name", "level13"}, {"path", "scenes/level13.json"}});
  std::ofstream(content / "build.json") << build.dump(2);
  std::ofstream(dir.path() / "play.txt") << kPlay13;

  engine::Log::set_echo(false);
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  const int status = app::run({"--headless", "--content", content.string(), "--data-dir",
                               (dir.path() / "data").string(), "--scene", "13", "--script",
                               (dir.path() / "play.txt").string()});
  const std::string err = ::testing::internal::GetCapturedStderr();
  (void)::testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0) << err;

  engine::KeyValueStore store(engine::store_file_in(dir.path() / "data"));
  EXPECT_EQ(store.get_int("Lock13"), 1);
  EXPECT_EQ(store.get_int("GameScore"), 200);
}

class LevelWithoutGoal : public LevelTest {};

// A scene without a LevelGoal is what any build index past the table was: the default
// countdown, and no counter clears it.
TEST_F(LevelWithoutGoal, HasTheDefaultCountdownAndNeverClears) {
  start_scene(0);
  RatObjects rat = build_rat();
  LevelObjects level = build_level(rat.rat);
  frame();
  gameplay& g = *level.controller;
  EXPECT_EQ(world.find_single<LevelGoal>(), nullptr);
  EXPECT_EQ(g.timer, kDefaultCountdown);
  g.close_first_task();
  g.burgers_amount = 3;
  g.apple_amount = 2;
  g.shirts_amount = 4;
  rat.interact->enemy = 4;
  rat.interact->plate = 4;
  rat.drink->set_fill(1.0f);
  run_for(3);
  EXPECT_EQ(g.number, gameplay::kPlaying);
  EXPECT_EQ(store->get_int("GameScore"), 0);
}

// A goal written in a scene is read when the level starts: changing the scene's goal changes
// the level.
TEST_F(LevelWithoutGoal, AGoalAddedToTheSceneIsTheLevelsGoal) {
  start_scene(0);
  engine::Object& goal_object = object("Goal");
  LevelGoal* goal = goal_object.add_component<LevelGoal>();
  goal->countdown = 45.0f;
  goal->shirts = 1;
  RatObjects rat = build_rat();
  LevelObjects level = build_level(rat.rat);
  frame();
  gameplay& g = *level.controller;
  EXPECT_EQ(g.timer, 45.0f);
  g.close_first_task();
  frame();
  EXPECT_EQ(g.number, gameplay::kPlaying);
  g.shirts_amount = 1;
  frame();
  EXPECT_EQ(g.number, gameplay::kCleared);  // a clear delay of 0: the same frame
}

}  // namespace
}  // namespace game::test
