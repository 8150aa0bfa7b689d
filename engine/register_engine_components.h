#pragma once

#include "engine/core/registry.h"

namespace engine {

// Registers every component type of the engine layer, so that content, bindings and scripts can
// name them. Each module adds its own registration function here.
void register_engine_components(Registry& registry);

}  // namespace engine
