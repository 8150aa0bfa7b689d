#include "game/level/level_rules.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "game/level/level_goal.h"

namespace game {
namespace {

constexpr float kFullDrink = 0.99f;

// A count the goal leaves out is not asked for.
bool meets(const std::optional<int32_t>& wanted, int counter) {
  return !wanted || *wanted == counter;
}

}  // namespace

GoalCheck goal_check(const LevelGoal& goal, const LevelProgress& p) {
  const bool holds = goal.asks_anything() && meets(goal.burgers, p.burgers) &&
                     meets(goal.apples, p.apples) && meets(goal.shirts, p.shirts) &&
                     meets(goal.plates, p.plates) && meets(goal.enemies, p.enemies) &&
                     (!goal.drink_full || p.drink >= kFullDrink);
  return {holds, goal.clear_delay};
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
