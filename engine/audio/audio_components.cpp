/*
 * Adds AudioSource to the given registry under the name "AudioSource".
 */
#include "engine/audio/audio_components.h"

#include "engine/audio/audio_source.h"

namespace engine {

void register_audio_components(Registry& registry) {
  registry.add<AudioSource>("AudioSource");
}

}  // namespace engine
