#pragma once

#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace engine {

// A viewpoint. The live camera is the first enabled camera on an object active in the scene;
// it is what the screen shows and what the touch stick's directions are relative to.
class Camera : public Component {
 public:
  float far_clip = 1000.0f;
  float near_clip = 0.1f;
  float field_of_view = 60.0f;  // vertical, degrees

  static void describe(TypeBuilder<Camera>& t);
};

// The live camera of a world, or null.
Camera* live_camera(World& world);

}  // namespace engine
