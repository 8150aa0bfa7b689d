#pragma once

#include <cstdint>
#include <optional>

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "game/level/level_rules.h"

namespace game {

// What a level asks of the player and how long it gives: one per level scene, read by the level
// controller when the level starts, so that a new level brings its own goal without code.
//
// A count left out is not asked for. A count that is written must be met exactly: the level
// clears while the counter equals it, and a counter that goes past it no longer meets it.
// `drink_full` asks for the drink bar at 0.99 or more. A goal that asks for nothing is never met.
// While the goal holds the level is cleared again every frame: at once when `clear_delay` is 0,
// otherwise that many seconds later.
class LevelGoal : public engine::Component {
 public:
  float countdown = kDefaultCountdown;  // seconds from the end of the first briefing
  float clear_delay = 0.0f;             // seconds from the goal holding to the cleared page
  std::optional<int32_t> burgers;       // eaten
  std::optional<int32_t> apples;        // eaten
  std::optional<int32_t> shirts;        // torn
  std::optional<int32_t> plates;        // crockery knocked down
  std::optional<int32_t> enemies;       // animals killed
  bool drink_full = false;

  static void describe(engine::TypeBuilder<LevelGoal>& t);

  bool asks_anything() const;

 protected:
  void OnLoad() override;
};

}  // namespace game
