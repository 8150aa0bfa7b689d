#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/registry.h"

namespace engine {
class Object;
}

namespace game {

class gameplay;

// The intro camera's rig: while the level is in its intro it glides to the first viewpoint,
// and from one second after it starts on to the second.
class Camera_trns_game_start : public engine::Component {
 public:
  std::vector<engine::Handle<engine::Object>> views;
  float transition_speed = 0.0f;  // per second

  static constexpr double kSecondViewDelay = 1.0;

  static void describe(engine::TypeBuilder<Camera_trns_game_start>& t);

 protected:
  void OnBegin() override;
  void OnLateFrame() override;

 public:
  void chng_view();

 private:
  gameplay* level();

  engine::Handle<engine::Object> current_view;
  engine::Handle<gameplay> level_;
};

}  // namespace game
