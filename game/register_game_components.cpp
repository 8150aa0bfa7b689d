/*
 * Enters the game's component classes, from level and player to animals and menus, into the engine
 * registry under their text names.
 */
#include "game/register_game_components.h"

#include "game/frontend/camera_trns.h"
#include "game/frontend/device_tuning.h"
#include "game/frontend/menu.h"
#include "game/frontend/promotion.h"
#include "game/level/camera_trns_game_start.h"
#include "game/level/camera_trns_task_view.h"
#include "game/level/gameplay.h"
#include "game/level/level_goal.h"
#include "game/npc/animal_attack.h"
#include "game/npc/man_interaction.h"
#include "game/player/character_animation.h"
#include "game/player/door_hinge.h"
#include "game/player/door_prompt.h"
#include "game/player/door_script.h"
#include "game/player/player_attack.h"
#include "game/player/player_interact.h"
#include "game/player/shirt_spot.h"

namespace game {

// Each string spells its class name exactly, even where the header is called something else, as
// with Replacing_things from shirt_spot.h. Keep the pair together when a class is renamed, because
// the compiler does not compare the string with the type. A new component needs its header
// included above as well as a line here, since add takes the class itself as a template argument.
void register_game_components(engine::Registry& registry) {
  registry.add<gameplay>("gameplay");
  registry.add<LevelGoal>("LevelGoal");
  registry.add<Camera_trns_game_start>("Camera_trns_game_start");
  registry.add<Camera_trns_task_view>("Camera_trns_task_view");
  registry.add<player_interact>("player_interact");
  registry.add<CharacterAnimation>("CharacterAnimation");
  registry.add<man_interaction>("man_interaction");
  registry.add<Animal_attack>("Animal_attack");
  registry.add<PlayerAttack>("PlayerAttack");
  registry.add<door_script>("door_script");
  registry.add<Door>("Door");
  registry.add<door_hinge>("door_hinge");
  registry.add<Replacing_things>("Replacing_things");
  registry.add<menu>("menu");
  registry.add<camera_trns>("camera_trns");
  registry.add<Randomonoff>("Randomonoff");
  registry.add<buton_vol>("buton_vol");
  registry.add<OptimizeGame>("OptimizeGame");
  registry.add<UICompatibility>("UICompatibility");
  registry.add<NewBehaviourScript>("NewBehaviourScript");
}

}  // namespace game
