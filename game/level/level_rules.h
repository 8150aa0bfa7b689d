#pragma once

#include <cstddef>

namespace game {

// What a level's goal is tested against: the level controller's counters and the rat's.
struct LevelProgress {
  int burgers = 0;     // eaten
  int apples = 0;      // eaten
  int shirts = 0;      // torn
  int enemies = 0;     // animals killed
  int plates = 0;      // crockery knocked down
  float drink = 0.0f;  // drink bar fill, 0..1
};

// The verdict of a goal test for one frame. While the goal holds the level is cleared again in
// every frame: at once, or `delay` seconds later through a delayed call.
struct GoalCheck {
  bool holds = false;
  float delay = 0.0f;  // 0: at once
};

class LevelGoal;

// The countdown of a level whose scene has no LevelGoal (such a level cannot be cleared).
inline constexpr float kDefaultCountdown = 200.0f;

// Whether a level's goal (its scene's LevelGoal) holds for this frame's counters. Every count
// the goal names is compared for equality, so a counter past its goal no longer meets it; the
// drink bar is full at 0.99 or more. A goal that asks for nothing never holds.
GoalCheck goal_check(const LevelGoal& goal, const LevelProgress& progress);

// The countdown as the level shows it, "MM:SS": whole minutes, and the rest rounded to the
// nearest second with halves going to the even neighbour, 60 carrying into the minutes. The
// display never goes below 00:00 (a time that is not a number reads 00:00 as well). Writes
// a terminated string into `out` and returns its length.
inline constexpr size_t kCountdownTextSize = 16;
size_t format_countdown(float total_seconds, char (&out)[kCountdownTextSize]);

}  // namespace game
