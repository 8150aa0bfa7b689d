#pragma once

#include "engine/core/registry.h"

namespace destruction {

// Registers every component of the destructible-object system.
void register_destruction_components(engine::Registry& registry);

}  // namespace destruction
