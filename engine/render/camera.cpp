#include "engine/render/camera.h"

#include <vector>

#include "engine/core/world.h"

namespace engine {

void Camera::describe(TypeBuilder<Camera>& t) {
  t.field("far_clip", &Camera::far_clip)
      .field("near_clip", &Camera::near_clip)
      .field("field_of_view", &Camera::field_of_view);
}

Camera* live_camera(World& world) {
  Camera* live = nullptr;
  std::vector<Camera*> cams;
  world.find_all(cams);
  for (Camera* c : cams) {
    if (c->enabled()) {
      live = c;
      break;
    }
  }
  return live;
}

}  // namespace engine
