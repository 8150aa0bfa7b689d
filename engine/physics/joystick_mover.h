#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace engine {

class Camera;

// Walks the CharacterController on its object with the touch stick: the "Horizontal" and
// "Vertical" axes times their speeds (units per second), relative to where the live camera looks
// on the ground (Vertical is away from the camera), with the controller's gravity. Turns its
// object toward where it walks, about the vertical only.
class JoystickMover : public Component {
 public:
  float turn_speed = 0.0f;  // degrees per second; 0 turns at once

  static void describe(TypeBuilder<JoystickMover>& t);

 protected:
  void OnEnable() override;
  void OnPhysicsStep() override;

 private:
  // The live camera: the first enabled camera on an object active in the scene, looked for
  // every step (rigs switch cameras) in a list that keeps its room between steps.
  Camera* find_live_camera();

  float fall_speed_ = 0.0f;  // units per second, downward
  std::vector<Camera*> cameras_;
};

}  // namespace engine
