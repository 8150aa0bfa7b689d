/*
 * Moves a body to a point, by the controller's relative move or, without a usable controller, by
 * setting the position outright.
 */
#include "game/npc/walking.h"

#include "engine/core/object.h"
#include "engine/physics/character_controller.h"

namespace game {

void walk_to(engine::Object& body, const engine::Vec3& target,
             engine::CharacterController* controller) {
  if (controller == nullptr || !controller->is_active_and_enabled()) {
    body.set_position(target);
    return;
  }
  controller->move(target - body.position());
}

}  // namespace game
