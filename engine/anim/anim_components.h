#pragma once

#include "engine/core/registry.h"

namespace engine {

// Animation and Animator.
void register_anim_components(Registry& registry);

}  // namespace engine
