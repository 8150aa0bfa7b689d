// The per-level table and the countdown text, as pure functions.

#include "game/level/level_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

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

TEST(LevelTable, CountdownByBuildIndex) {
  const float expected[] = {200, 200, 200, 200, 60, 200, 200, 60, 200, 200, 150, 150, 200, 200};
  for (int index = 0; index <= 13; ++index) {
    EXPECT_EQ(countdown_seconds(index), expected[index]) << "build index " << index;
  }
  EXPECT_EQ(countdown_seconds(-1), 200.0f);
}

// Each level's goal, exactly met, and the delay of its clear.
struct GoalCase {
  int build_index;
  LevelProgress met;
  float delay;
};

const GoalCase kGoals[] = {
    {1, {.burgers = 3}, 0.0f},
    {2, {.shirts = 4}, 0.0f},
    {3, {.burgers = 2, .apples = 2}, 0.0f},
    {4, {.enemies = 1}, 2.0f},
    {5, {.plates = 4}, 2.0f},
    {6, {.burgers = 2}, 1.0f},
    {7, {.drink = 0.99f}, 1.0f},
    {8, {.burgers = 2}, 1.0f},
    {9, {.enemies = 2}, 2.0f},
    {10, {.apples = 2, .shirts = 1, .drink = 1.0f}, 1.0f},
    {11, {.burgers = 1, .apples = 1, .plates = 2}, 1.0f},
    {12, {.enemies = 4}, 1.0f},
};

TEST(LevelTable, EveryGoalHoldsWhenMetWithItsDelay) {
  for (const GoalCase& g : kGoals) {
    const GoalCheck check = goal_check(g.build_index, g.met);
    EXPECT_TRUE(check.holds) << "build index " << g.build_index;
    EXPECT_EQ(check.delay, g.delay) << "build index " << g.build_index;
  }
}

// Every counter the goal names, one below and one above its value: counters are compared for
// equality, so going past a goal loses it.
TEST(LevelTable, EveryCounterMustEqualItsGoal) {
  using Counter = int LevelProgress::*;
  const Counter counters[] = {&LevelProgress::burgers, &LevelProgress::apples,
                              &LevelProgress::shirts, &LevelProgress::enemies,
                              &LevelProgress::plates};
  for (const GoalCase& g : kGoals) {
    for (Counter c : counters) {
      if (g.met.*c == 0) continue;
      for (int change : {-1, +1}) {
        LevelProgress off = g.met;
        off.*c += change;
        EXPECT_FALSE(goal_check(g.build_index, off).holds)
            << "build index " << g.build_index << ", a counter changed by " << change;
      }
    }
  }
}

TEST(LevelTable, DrinkGoalsNeedAtLeastNinetyNineHundredths) {
  for (int index : {7, 10}) {
    LevelProgress p = index == 7 ? LevelProgress{} : LevelProgress{.apples = 2, .shirts = 1};
    p.drink = 0.98f;
    EXPECT_FALSE(goal_check(index, p).holds) << index;
    p.drink = 0.99f;
    EXPECT_TRUE(goal_check(index, p).holds) << index;
    p.drink = 1.0f;
    EXPECT_TRUE(goal_check(index, p).holds) << index;
  }
}

TEST(LevelTable, OtherScenesHaveNoGoal) {
  const LevelProgress everything{
      .burgers = 3, .apples = 2, .shirts = 4, .enemies = 1, .plates = 4, .drink = 1.0f};
  for (int index : {-1, 0, 13, 99}) EXPECT_FALSE(goal_check(index, everything).holds) << index;
  EXPECT_FALSE(goal_check(1, LevelProgress{}).holds);
}

}  // namespace
}  // namespace game
