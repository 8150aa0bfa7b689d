#include "game/register_game_components.h"

namespace game {

void register_game_components(engine::Registry& /*registry*/) {}

}  // namespace game
