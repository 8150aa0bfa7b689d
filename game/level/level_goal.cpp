#include "game/level/level_goal.h"

#include "engine/core/log.h"
#include "engine/core/object.h"

namespace game {

void LevelGoal::describe(engine::TypeBuilder<LevelGoal>& t) {
  t.field("countdown", &LevelGoal::countdown)
      .above(0)
      .field("clear_delay", &LevelGoal::clear_delay)
      .at_least(0)
      .field("burgers", &LevelGoal::burgers)
      .at_least(0)
      .field("apples", &LevelGoal::apples)
      .at_least(0)
      .field("shirts", &LevelGoal::shirts)
      .at_least(0)
      .field("plates", &LevelGoal::plates)
      .at_least(0)
      .field("enemies", &LevelGoal::enemies)
      .at_least(0)
      .field("drink_full", &LevelGoal::drink_full);
}

bool LevelGoal::asks_anything() const {
  return burgers || apples || shirts || plates || enemies || drink_full;
}

// Content that loads but can never be won is worth a word: the level plays and only fails.
void LevelGoal::OnLoad() {
  if (!asks_anything()) {
    engine::log_line("LevelGoal on \"" + object().name() +
                     "\": asks for nothing, so the level cannot be cleared");
  }
}

}  // namespace game
