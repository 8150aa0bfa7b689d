#pragma once

#include "engine/core/registry.h"

namespace engine {

// AudioSource. (AudioService is a world service, not a component.)
void register_audio_components(Registry& registry);

}  // namespace engine
