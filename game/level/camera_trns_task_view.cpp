/*
 * Glides the task camera's rig toward current_view, even while the time scale is 0. The target is
 * chosen in two ways: the level controller assigns current_view directly, or show_task stores an
 * index in numb, which OnFrame turns into a target every frame. A direct assignment therefore
 * lasts only while numb selects no view.
 */
#include "game/level/camera_trns_task_view.h"

#include <algorithm>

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
  last_real_time_ = world().time().real_time;
  numb = kNoView;
  const gameplay* controller = level();
  current_view = controller ? controller->player : nullptr;
}

void Camera_trns_task_view::OnFrame() {
  // kNoView is 4, which is past the end of a four-entry list, so views must hold no more than four
  // entries for it to keep the target.
  if (numb >= 0 && static_cast<size_t>(numb) < views.size()) current_view = views[numb];
}

// The task views are looked at while the task panel holds the game still, so the rig glides on
// the frame's real time (capped as game time is); while the game runs the two are the same.
void Camera_trns_task_view::OnLateFrame() {
  const engine::Time& time = world().time();
  const double real_step =
      std::clamp(time.real_time - last_real_time_, 0.0, engine::Time::kMaxRealStep);
  // Stored before the null-target return, so the first step after a target appears measures one
  // frame, not the whole wait.
  last_real_time_ = time.real_time;
  const engine::Object* target = current_view.get();
  if (target == nullptr) return;
  const float frame = time.time_scale > 0.0f ? time.frame_time : static_cast<float>(real_step);
  glide_toward(object(), *target, glide_fraction(frame, transition_speed));
}

void Camera_trns_task_view::show_task(int32_t view) {
  if (gameplay* controller = level()) {
    if (engine::Object* cam = controller->task_cam.get()) {
      // Past the intro, gameplay::switch_cameras turns main_cam back on each frame unless this
      // camera is enabled, so switching main_cam off alone would not last.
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
