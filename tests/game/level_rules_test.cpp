// The goal test and the countdown text, as pure functions, and the goals the shipped levels
// carry in their scenes.

#include "game/level/level_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "engine/content/loader.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/register_engine_components.h"
#include "game/level/level_goal.h"
#include "game/register_game_components.h"

namespace game {
namespace {

std::string shown(float seconds) {
  char text[kCountdownTextSize];
  const size_t n = format_countdown(seconds, text);
  return std::string(text, n);
}

TEST(CountdownText, ReadsMinutesAndRoundedSeconds) {
  struct Case {
    float seconds;
    const char* text;
  };
  const Case cases[] = {
      {200.0f, "03:20"},
      {150.0f, "02:30"},
      {60.0f, "01:00"},
      {59.6f, "01:00"},
      {59.4f, "00:59"},
      {0.05f, "00:00"},
      {0.0f, "00:00"},
      {9.2f, "00:09"},
      // Halves go to the even neighbour.
      {0.5f, "00:00"},
      {1.5f, "00:02"},
      {2.5f, "00:02"},
      {3.5f, "00:04"},
      {59.5f, "01:00"},
      {60.5f, "01:00"},
      {61.5f, "01:02"},
      {119.5f, "02:00"},
      // More than 99 minutes still shows every digit.
      {6000.0f, "100:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(shown(c.seconds), c.text) << c.seconds << " s";
}

TEST(CountdownText, NeverReadsBelowZero) {
  EXPECT_EQ(shown(-0.05f), "00:00");
  EXPECT_EQ(shown(-75.0f), "00:00");
  EXPECT_EQ(shown(std::numeric_limits<float>::quiet_NaN()), "00:00");
  EXPECT_FALSE(shown(std::numeric_limits<float>::infinity()).empty());
}

// --- goals ------------------------------------------------------------------------------------

TEST(GoalCheck, CountsLeftOutAreNotAskedForAndWrittenOnesMustBeExact) {
  LevelGoal goal;
  goal.apples = 2;
  goal.plates = 0;
  goal.clear_delay = 1.5f;
  // Burgers, shirts and enemies are left out: any number of them is fine.
  const GoalCheck met = goal_check(goal, {.burgers = 7, .apples = 2, .shirts = 3, .enemies = 9});
  EXPECT_TRUE(met.holds);
  EXPECT_EQ(met.delay, 1.5f);
  EXPECT_FALSE(goal_check(goal, {.apples = 3}).holds);               // past the goal
  EXPECT_FALSE(goal_check(goal, {.apples = 1}).holds);               // short of it
  EXPECT_FALSE(goal_check(goal, {.apples = 2, .plates = 1}).holds);  // a written 0 is asked for
}

TEST(GoalCheck, AGoalThatAsksNothingNeverHolds) {
  const LevelGoal goal;
  EXPECT_FALSE(goal.asks_anything());
  EXPECT_FALSE(goal_check(goal, LevelProgress{}).holds);
  EXPECT_FALSE(
      goal_check(goal,
                 {.burgers = 3, .apples = 2, .shirts = 4, .enemies = 1, .plates = 4, .drink = 1.0f})
          .holds);
}

// The goals of the shipped levels, read from their scenes: the table the levels were built to.
class ShippedGoals : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    engine::register_engine_components(registry_);
    register_game_components(registry_);
    engine::Log::set_echo(false);
    world_ = std::make_unique<engine::World>(registry_);
    std::string error;
    ASSERT_TRUE(engine::content::load_content_folder(
        *world_, std::filesystem::path(RATGAME_SOURCE_DIR) / "content", error))
        << error;
  }
  static void TearDownTestSuite() {
    world_.reset();
    engine::Log::set_echo(true);
  }

  // Loads the shipped scene at `build_index`.
  static bool load(int build_index) {
    const engine::SceneEntry* entry = world_->find_scene(build_index);
    return entry != nullptr && world_->load_scene_now(*entry);
  }

  static inline engine::Registry registry_;
  static inline std::unique_ptr<engine::World> world_;
};

// Each level's goal, exactly met, its clear delay and its countdown.
struct GoalCase {
  int build_index;
  LevelProgress met;
  float delay;
  float countdown;
};

const GoalCase kGoals[] = {
    {1, {.burgers = 3}, 0.0f, 200.0f},
    {2, {.shirts = 4}, 0.0f, 200.0f},
    {3, {.burgers = 2, .apples = 2}, 0.0f, 200.0f},
    {4, {.enemies = 1}, 2.0f, 60.0f},
    {5, {.plates = 4}, 2.0f, 200.0f},
    {6, {.burgers = 2}, 1.0f, 200.0f},
    {7, {.drink = 0.99f}, 1.0f, 60.0f},
    {8, {.burgers = 2}, 1.0f, 200.0f},
    {9, {.enemies = 2}, 2.0f, 200.0f},
    {10, {.apples = 2, .shirts = 1, .drink = 1.0f}, 1.0f, 150.0f},
    {11, {.burgers = 1, .apples = 1, .plates = 2}, 1.0f, 150.0f},
    {12, {.enemies = 4}, 1.0f, 200.0f},
};

TEST_F(ShippedGoals, EveryLevelHoldsItsGoalWhenMetExactlyAndOnlyThen) {
  using Counter = int LevelProgress::*;
  const Counter counters[] = {&LevelProgress::burgers, &LevelProgress::apples,
                              &LevelProgress::shirts, &LevelProgress::enemies,
                              &LevelProgress::plates};
  for (const GoalCase& g : kGoals) {
    SCOPED_TRACE("build index " + std::to_string(g.build_index));
    ASSERT_TRUE(load(g.build_index)) << world_->content_error();
    const LevelGoal* found = world_->find_single<LevelGoal>();
    ASSERT_NE(found, nullptr) << "no LevelGoal in the scene";
    const LevelGoal& goal = *found;
    EXPECT_EQ(goal.countdown, g.countdown);
    const GoalCheck check = goal_check(goal, g.met);
    EXPECT_TRUE(check.holds);
    EXPECT_EQ(check.delay, g.delay);
    // Every counter, one below and one above what the level asks (or than 0 for one it does
    // not): counters are compared for equality, so going past a goal loses it, and a counter
    // the level does not ask for never matters.
    for (Counter c : counters) {
      for (int change : {-1, +1}) {
        LevelProgress off = g.met;
        off.*c += change;
        if (off.*c < 0) continue;
        const bool asked = g.met.*c != 0;
        EXPECT_EQ(goal_check(goal, off).holds, !asked) << "a counter changed by " << change;
      }
    }
    // The drink bar is full from 0.99 on, for the levels that ask for it.
    const bool drink = g.met.drink > 0.0f;
    LevelProgress dry = g.met;
    dry.drink = 0.98f;
    EXPECT_EQ(goal_check(goal, dry).holds, !drink);
  }
}

TEST_F(ShippedGoals, TheMenuHasNoGoal) {
  ASSERT_TRUE(load(0)) << world_->content_error();
  EXPECT_EQ(world_->find_single<LevelGoal>(), nullptr);
}

}  // namespace
}  // namespace game
