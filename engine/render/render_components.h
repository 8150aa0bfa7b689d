#pragma once

#include "engine/core/registry.h"

namespace engine {

// Camera and Renderer.
void register_render_components(Registry& registry);

}  // namespace engine
