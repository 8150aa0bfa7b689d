#include "game/level/level_rules.h"

#include <cmath>
#include <cstdio>

namespace game {

float countdown_seconds(int build_index) {
  switch (build_index) {
    case 4:
    case 7:
      return 60.0f;
    case 10:
    case 11:
      return 150.0f;
    default:
      return 200.0f;
  }
}

GoalCheck goal_check(int build_index, const LevelProgress& p) {
  const bool drunk = p.drink >= 0.99f;
  switch (build_index) {
    case 1:
      return {p.burgers == 3, 0.0f};
    case 2:
      return {p.shirts == 4, 0.0f};
    case 3:
      return {p.apples == 2 && p.burgers == 2, 0.0f};
    case 4:
      return {p.enemies == 1, 2.0f};
    case 5:
      return {p.plates == 4, 2.0f};
    case 6:
      return {p.burgers == 2, 1.0f};
    case 7:
      return {drunk, 1.0f};
    case 8:
      return {p.burgers == 2, 1.0f};
    case 9:
      return {p.enemies == 2, 2.0f};
    case 10:
      return {drunk && p.apples == 2 && p.shirts == 1, 1.0f};
    case 11:
      return {p.apples == 1 && p.burgers == 1 && p.plates == 2, 1.0f};
    case 12:
      return {p.enemies == 4, 1.0f};
    default:
      return {false, 0.0f};
  }
}

namespace {

// Halves go to the even neighbour, whatever the floating-point rounding mode is.
double round_half_even(double x) {
  const double below = std::floor(x);
  const double rest = x - below;
  if (rest > 0.5) return below + 1.0;
  if (rest < 0.5) return below;
  return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

// Far beyond any countdown; keeps the minutes within what the text (and a long long) holds.
constexpr double kLongestShown = 1e12;

}  // namespace

size_t format_countdown(float total_seconds, char (&out)[kCountdownTextSize]) {
  // In double, so that the float's own value is what gets rounded (59.6f reads 01:00).
  double total = static_cast<double>(total_seconds);
  if (!(total > 0.0)) total = 0.0;
  if (total > kLongestShown) total = kLongestShown;
  long long minutes = static_cast<long long>(std::floor(total / 60.0));
  long long seconds = static_cast<long long>(round_half_even(std::fmod(total, 60.0)));
  if (seconds == 60) {
    seconds = 0;
    ++minutes;
  }
  const int n = std::snprintf(out, kCountdownTextSize, "%02lld:%02lld", minutes, seconds);
  if (n < 0) return 0;
  return static_cast<size_t>(n) < kCountdownTextSize ? static_cast<size_t>(n)
                                                     : kCountdownTextSize - 1;
}

}  // namespace game
