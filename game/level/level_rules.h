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

// The per-level table, by build index (1 to 12). Any other index has the default countdown and
// no goal. Counters are compared for equality: a counter past its goal no longer meets it.
float countdown_seconds(int build_index);
GoalCheck goal_check(int build_index, const LevelProgress& progress);

// The countdown as the level shows it, "MM:SS": whole minutes, and the rest rounded to the
// nearest second with halves going to the even neighbour, 60 carrying into the minutes. The
// display never goes below 00:00 (a time that is not a number reads 00:00 as well). Writes
// a terminated string into `out` and returns its length.
inline constexpr size_t kCountdownTextSize = 16;
size_t format_countdown(float total_seconds, char (&out)[kCountdownTextSize]);

}  // namespace game
