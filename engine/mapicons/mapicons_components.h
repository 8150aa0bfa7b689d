#pragma once

#include "engine/core/registry.h"

namespace engine {

// MapIcon.
void register_mapicons_components(Registry& registry);

}  // namespace engine
