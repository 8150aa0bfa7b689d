#include "game/frontend/device_tuning.h"

#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/touch/touch_controls.h"
#include "game/frontend/menu.h"
#include "game/level/progress_keys.h"

namespace game {

// --- buton_vol -------------------------------------------------------------------------------

void buton_vol::describe(engine::TypeBuilder<buton_vol>&) {}

void buton_vol::OnFrame() {
  engine::AudioSource* source = source_.get();
  if (source == nullptr) {
    source = object().get_component<engine::AudioSource>();
    source_ = source;
    if (source == nullptr) return;
  }
  // Outside the menu scene the saved switch, which the menu keeps, says the same thing.
  const menu* m = main_menu();
  const bool on = m ? m->main_sound != 0 : progress::sound_on(world());
  source->volume = on ? 1.0f : 0.0f;
}

menu* buton_vol::main_menu() {
  menu* m = menu_.get();
  if (m == nullptr || !m->object().active_in_scene()) {
    m = world().find_single<menu>();
    menu_ = m;
  }
  return m;
}

// --- OptimizeGame ----------------------------------------------------------------------------

// 1000 and 2000 MB lie between the tiers as they were drawn up; each goes with the tier it
// starts, so that every size has exactly one.
QualityTier quality_tier(int device_memory_mb) {
  if (device_memory_mb < 1000) return {1, true, 100.0f};
  if (device_memory_mb < 2000) return {2, true, 200.0f};
  if (device_memory_mb < 3000) return {3, true, 200.0f};
  return {4, false, 200.0f};
}

void OptimizeGame::describe(engine::TypeBuilder<OptimizeGame>&) {}

void OptimizeGame::OnBegin() {
  engine::Graphics& graphics = world().platform().graphics;
  const QualityTier tier = quality_tier(graphics.device_memory_mb);
  graphics.quality_level = tier.quality_level;
  if (tier.disable_shadows) graphics.shadows = false;
  // Only the cameras live now: one switched on later keeps the distance it was given.
  std::vector<engine::Camera*> cameras;
  world().find_all(cameras);
  for (engine::Camera* camera : cameras) {
    if (camera->enabled()) camera->far_clip = tier.far_clip;
  }
}

// --- UICompatibility -------------------------------------------------------------------------

void UICompatibility::describe(engine::TypeBuilder<UICompatibility>& t) {
  t.op("SetCompatibility", &UICompatibility::SetCompatibility);
}

void UICompatibility::SetCompatibility(bool value) {
  engine::TouchControls::of(world()).set_ui_compatible(value);
}

}  // namespace game
