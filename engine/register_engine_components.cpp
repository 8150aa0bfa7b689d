/*
 * Passes the caller's registry by reference through one registration function per engine module,
 * one after another, and keeps no state of its own.
 */
#include "engine/register_engine_components.h"

#include "engine/ads/ads_components.h"
#include "engine/anim/anim_components.h"
#include "engine/audio/audio_components.h"
#include "engine/mapicons/mapicons_components.h"
#include "engine/patrol/patrol_components.h"
#include "engine/physics/physics_components.h"
#include "engine/render/render_components.h"
#include "engine/ui/ui_components.h"

namespace engine {

// Nothing is remembered between calls, so a second call with the same registry runs all eight
// registrations on it again.
void register_engine_components(Registry& registry) {
  register_ui_components(registry);
  register_audio_components(registry);
  register_anim_components(registry);
  register_render_components(registry);
  register_ads_components(registry);
  register_mapicons_components(registry);
  register_patrol_components(registry);
  register_physics_components(registry);
}

}  // namespace engine
