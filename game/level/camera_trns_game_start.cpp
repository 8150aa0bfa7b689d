/*
 * Moves the intro camera's rig between two viewpoints. OnBegin aims it at the first and schedules
 * chng_view, which swaps the target; OnLateFrame then covers part of the remaining way each frame,
 * as long as the level controller reports the intro state.
 */
#include "game/level/camera_trns_game_start.h"

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "game/level/camera_glide.h"
#include "game/level/gameplay.h"

namespace game {

void Camera_trns_game_start::describe(engine::TypeBuilder<Camera_trns_game_start>& t) {
  t.field("views", &Camera_trns_game_start::views)
      .field("transition_speed", &Camera_trns_game_start::transition_speed)
      .field("current_view", &Camera_trns_game_start::current_view)
      .op("chng_view", &Camera_trns_game_start::chng_view);
}

void Camera_trns_game_start::OnBegin() {
  current_view = views.empty() ? nullptr : views[0];
  invoke("chng_view", kSecondViewDelay);
}

void Camera_trns_game_start::OnLateFrame() {
  const gameplay* controller = level();
  if (controller == nullptr || controller->number != gameplay::kIntro) return;
  const engine::Object* target = current_view.get();
  if (target == nullptr) return;
  glide_toward(object(), *target, glide_fraction(world().time().frame_time, transition_speed));
}

void Camera_trns_game_start::chng_view() {
  // With fewer than two views the rig keeps the target OnBegin gave it.
  if (views.size() > 1) current_view = views[1];
}

gameplay* Camera_trns_game_start::level() {
  gameplay* controller = level_.get();
  // A controller that is switched off is looked up again like a lost one, so the handle can move
  // to an active replacement.
  if (controller == nullptr || !controller->object().active_in_scene()) {
    controller = world().find_single<gameplay>();
    level_ = controller;
  }
  return controller;
}

}  // namespace game
