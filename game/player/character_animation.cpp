/*
 * Turns shared flags into clip changes and stick speeds. OnBegin resets the two static flags,
 * prepares the three one-shot clips on the object's own clip player and looks up the controller
 * and the walk and idle player. After that OnFrame starts the death once, while OnLateFrame
 * chooses between run and eat, sets the axis speeds and then picks walk or idle. The run
 * operations only set a flag, which takes effect at the next OnLateFrame.
 */
#include "game/player/character_animation.h"

#include <string>

#include "engine/anim/animation.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/character_controller.h"
#include "engine/touch/touch_controls.h"
#include "game/level/gameplay.h"
#include "game/player/player_interact.h"

namespace game {
namespace {

constexpr const char* kHorizontal = "Horizontal";
constexpr const char* kVertical = "Vertical";
constexpr const char* kWalkClip = "Walk";
constexpr const char* kIdleClip = "Idle";

struct ClipSetting {
  int layer;
  float speed;
};
constexpr ClipSetting kRunSetting{1, 1.0f};
constexpr ClipSetting kEatSetting{2, 1.0f};
constexpr ClipSetting kDeadSetting{3, CharacterAnimation::kDeathClipSpeed};

// A missing player or clip is passed over silently here, because OnBegin gathers what is missing
// into a single log line.
void apply(engine::Animation* player, const engine::AnimationClip* clip, ClipSetting setting) {
  if (player == nullptr || clip == nullptr) return;
  player->set_layer(clip->name, setting.layer);
  player->set_wrap(clip->name, engine::WrapMode::Once);
  player->set_speed(clip->name, setting.speed);
}

}  // namespace

void CharacterAnimation::describe(engine::TypeBuilder<CharacterAnimation>& t) {
  t.field("cc", &CharacterAnimation::cc)
      .field("anim", &CharacterAnimation::anim)
      .field("run", &CharacterAnimation::run)
      .field("eat", &CharacterAnimation::eat)
      .field("dead", &CharacterAnimation::dead)
      .static_field("speed", &CharacterAnimation::speed)
      .static_field("deadbool", &CharacterAnimation::deadbool)
      .op("runUp", &CharacterAnimation::runUp)
      .op("runStop", &CharacterAnimation::runStop)
      .op("failed", &CharacterAnimation::failed);
}

// --- lifecycle -------------------------------------------------------------------------------

// The touch controls and their two axes are made on first use; made at load, the frames of play
// never make them.
void CharacterAnimation::OnLoad() {
  engine::TouchControls& touch = engine::TouchControls::of(world());
  // Each speed is written back unchanged; the call matters only because it touches the axis.
  touch.set_axis_speed(kVertical, touch.axis_speed(kVertical));
  touch.set_axis_speed(kHorizontal, touch.axis_speed(kHorizontal));
}

void CharacterAnimation::OnBegin() {
  // Both flags are static and outlive this object, so values left by an earlier level must be
  // replaced. With deadbool still false from the last death, OnFrame would ignore the next one.
  deadbool = true;
  speed = false;
  engine::Animation* own = object().get_component<engine::Animation>();
  apply(own, run, kRunSetting);
  apply(own, eat, kEatSetting);
  apply(own, dead, kDeadSetting);
  cc = object().get_component_in_children<engine::CharacterController>();
  anim = object().get_component_in_children<engine::Animation>();
  set_axis_speeds(kWalkSpeed);

  std::string missing;
  // Collects the absent parts with commas between them: without run and eat the line ends in
  // "missing run, eat".
  auto note = [&](const char* name, bool present) {
    if (present) return;
    if (!missing.empty()) missing += ", ";
    missing += name;
  };
  note("a clip player on the object", own != nullptr);
  note("a character controller", static_cast<bool>(cc));
  note("run", run != nullptr);
  note("eat", eat != nullptr);
  note("dead", dead != nullptr);
  if (!missing.empty()) {
    engine::log_line("CharacterAnimation on \"" + object().name() + "\": missing " + missing);
  }
}

void CharacterAnimation::OnFrame() {
  // Clearing deadbool below makes this a one-shot: while dying stays set, later frames return here
  // instead of restarting the clip and queuing another report.
  if (!gameplay::dying || !deadbool) return;
  cross_fade_own(dead);
  invoke("failed", kFailDelay);
  deadbool = false;
}

void CharacterAnimation::OnLateFrame() {
  const bool dying = gameplay::dying;
  const bool eating = player_interact::eatbool;
  // Run needs the control held and neither eating nor dying; otherwise the stick drops from speed
  // 3 back to 1. No run or eat fade is asked for while dying, so neither competes with the death
  // clip.
  if (speed && !eating && !dying) {
    set_axis_speeds(kRunSpeed);
    cross_fade_own(run);
  } else {
    if (!speed && !dying && (player_interact::tear_cloth || eating)) cross_fade_own(eat);
    set_axis_speeds(kWalkSpeed);
  }

  const engine::CharacterController* controller = cc.get();
  engine::Animation* ground = anim.get();
  // Off the ground neither walk nor idle is requested.
  if (controller == nullptr || ground == nullptr || !controller->is_grounded()) return;
  const engine::TouchControls& touch = engine::TouchControls::of(world());
  // The comparison with zero is exact, so the slightest reading on either axis counts as moving.
  const bool moving = touch.axis(kVertical) != 0.0f || touch.axis(kHorizontal) != 0.0f;
  ground->cross_fade(moving ? kWalkClip : kIdleClip);
}

// --- operations ------------------------------------------------------------------------------

void CharacterAnimation::runUp() {
  speed = true;
}

void CharacterAnimation::runStop() {
  speed = false;
}

void CharacterAnimation::failed() {
  // The level controller is looked up when the delayed call arrives, so no pointer to it has to
  // stay valid across the delay.
  if (gameplay* controller = world().find_single<gameplay>()) {
    controller->failed();
  } else {
    engine::log_line("CharacterAnimation: no gameplay in the scene to report the death to");
  }
}

// --- helpers ---------------------------------------------------------------------------------

void CharacterAnimation::set_axis_speeds(float axis_speed) {
  engine::TouchControls& touch = engine::TouchControls::of(world());
  touch.set_axis_speed(kVertical, axis_speed);
  touch.set_axis_speed(kHorizontal, axis_speed);
}

// Does nothing for a null clip or an object without its own player, so callers pass their clip
// fields unchecked.
void CharacterAnimation::cross_fade_own(const engine::AnimationClip* clip) {
  if (clip == nullptr) return;
  if (auto* own = object().get_component<engine::Animation>()) {
    own->cross_fade(clip->name, kClipFade, true);
  }
}

}  // namespace game
