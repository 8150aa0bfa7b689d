#include "game/register_game_components.h"

#include "game/level/camera_trns_game_start.h"
#include "game/level/camera_trns_task_view.h"
#include "game/level/gameplay.h"
#include "game/player/character_animation.h"
#include "game/player/player_interact.h"

namespace game {

void register_game_components(engine::Registry& registry) {
  registry.add<gameplay>("gameplay");
  registry.add<Camera_trns_game_start>("Camera_trns_game_start");
  registry.add<Camera_trns_task_view>("Camera_trns_task_view");
  registry.add<player_interact>("player_interact");
  registry.add<CharacterAnimation>("CharacterAnimation");
}

}  // namespace game
