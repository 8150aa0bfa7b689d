#pragma once

#include "engine/core/registry.h"

namespace engine {

// Patrol.
void register_patrol_components(Registry& registry);

}  // namespace engine
