#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/registry.h"

namespace engine {
class Object;
}

namespace game {

class gameplay;

// The task-view camera's rig. It always glides toward `current_view`, which the level
// controller points at the rat or the playing camera; the task controls enable the task-view
// camera and send the rig to one of the four task viewpoints.
class Camera_trns_task_view : public engine::Component {
 public:
  std::vector<engine::Handle<engine::Object>> views;
  float transition_speed = 0.0f;  // per second
  int32_t numb = 0;               // the task viewpoint to fly to; kNoView keeps the target
  engine::Handle<engine::Object> current_view;

  static constexpr int32_t kNoView = 4;

  static void describe(engine::TypeBuilder<Camera_trns_task_view>& t);

 protected:
  void OnBegin() override;
  void OnFrame() override;
  void OnLateFrame() override;

 public:
  void task1() { show_task(0); }
  void task2() { show_task(1); }
  void task3() { show_task(2); }
  void task4() { show_task(3); }

 private:
  void show_task(int32_t view);
  gameplay* level();

  engine::Handle<gameplay> level_;
  double last_real_time_ = 0.0;
};

}  // namespace game
