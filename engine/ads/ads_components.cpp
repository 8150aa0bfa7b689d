/*
 * Registers AdSettings under its own name, with no registered base.
 */
#include "engine/ads/ads_components.h"

#include "engine/ads/ad_settings.h"

namespace engine {

void register_ads_components(Registry& registry) {
  registry.add<AdSettings>("AdSettings");
}

}  // namespace engine
