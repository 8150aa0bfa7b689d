#include "engine/render/camera.h"

#include "engine/core/object.h"
#include "engine/core/world.h"

namespace engine {
namespace {

// Scene order, depth first, skipping inactive subtrees. The drawing, the touch stick and scripts
// ask for the live camera every frame, so the walk must not gather into a list of its own.
Camera* first_enabled_camera(const Object& object) {
  if (!object.active_in_scene()) return nullptr;
  for (const auto& component : object.components()) {
    auto* camera = dynamic_cast<Camera*>(component.get());
    if (camera != nullptr && camera->enabled()) return camera;
  }
  for (const Object* child : object.children()) {
    if (Camera* camera = first_enabled_camera(*child)) return camera;
  }
  return nullptr;
}

}  // namespace

void Camera::describe(TypeBuilder<Camera>& t) {
  t.field("far_clip", &Camera::far_clip)
      .above(0)
      .field("near_clip", &Camera::near_clip)
      .above(0)
      .field("field_of_view", &Camera::field_of_view)
      .range(1, 179);
}

Camera* live_camera(World& world) {
  for (const Object* root : world.roots()) {
    if (Camera* camera = first_enabled_camera(*root)) return camera;
  }
  return nullptr;
}

}  // namespace engine
