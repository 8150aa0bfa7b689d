/*
 * Adds the three render component types to the registry the caller passes, each under its class
 * name as text.
 */
#include "engine/render/render_components.h"

#include "engine/render/camera.h"
#include "engine/render/follow_camera.h"
#include "engine/render/renderer.h"

namespace engine {

void register_render_components(Registry& registry) {
  registry.add<Camera>("Camera");
  registry.add<FollowCamera>("FollowCamera");
  registry.add<Renderer>("Renderer");
}

}  // namespace engine
