#include "game/level/camera_trns_task_view.h"

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "game/level/camera_glide.h"
#include "game/level/gameplay.h"
#include "game/level/object_switch.h"

namespace game {

void Camera_trns_task_view::describe(engine::TypeBuilder<Camera_trns_task_view>& t) {
  t.field("views", &Camera_trns_task_view::views)
      .field("transition_speed", &Camera_trns_task_view::transition_speed)
      .field("numb", &Camera_trns_task_view::numb)
      .field("current_view", &Camera_trns_task_view::current_view)
      .op("task1", &Camera_trns_task_view::task1)
      .op("task2", &Camera_trns_task_view::task2)
      .op("task3", &Camera_trns_task_view::task3)
      .op("task4", &Camera_trns_task_view::task4);
}

void Camera_trns_task_view::OnBegin() {
  numb = kNoView;
  const gameplay* controller = level();
  current_view = controller ? controller->player : nullptr;
}

void Camera_trns_task_view::OnFrame() {
  if (numb >= 0 && static_cast<size_t>(numb) < views.size()) current_view = views[numb];
}

void Camera_trns_task_view::OnLateFrame() {
  const engine::Object* target = current_view.get();
  if (target == nullptr) return;
  glide_toward(object(), *target, glide_fraction(world().time().frame_time, transition_speed));
}

void Camera_trns_task_view::show_task(int32_t view) {
  if (gameplay* controller = level()) {
    if (engine::Object* cam = controller->task_cam.get()) {
      if (auto* camera = cam->get_component<engine::Camera>()) camera->set_enabled(true);
    }
    activate(controller->main_cam, false);
  }
  numb = view;
}

gameplay* Camera_trns_task_view::level() {
  gameplay* controller = level_.get();
  if (controller == nullptr || !controller->object().active_in_scene()) {
    controller = world().find_single<gameplay>();
    level_ = controller;
  }
  return controller;
}

}  // namespace game
