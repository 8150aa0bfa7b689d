#pragma once

#include "engine/core/registry.h"

namespace engine {

// Canvas, RectPlacement, Text, Image and Button.
void register_ui_components(Registry& registry);

}  // namespace engine
