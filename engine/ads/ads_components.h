#pragma once

#include "engine/core/registry.h"

namespace engine {

// AdSettings. (Advertising is a world service, not a component.)
void register_ads_components(Registry& registry);

}  // namespace engine
