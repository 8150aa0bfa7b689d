#pragma once

#include "engine/core/registry.h"

namespace game {

// Registers every component of the game so that content, bindings and scripts can name them.
void register_game_components(engine::Registry& registry);

}  // namespace game
