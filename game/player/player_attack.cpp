/*
 * Carries out an attack press as an optional short turn followed by a set of rays. OnClickAttack
 * starts the sound and clip, then either strikes at once or stores a target and starting yaw.
 * OnFrame advances that turn until finish_turn faces the target exactly and strikes. The turn
 * fields carry the press across frames, and a delayed sound_off silences the source again.
 */
#include "game/player/player_attack.h"

#include <cmath>

#include "engine/anim/animation.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "game/npc/animal_attack.h"

namespace game {

void PlayerAttack::describe(engine::TypeBuilder<PlayerAttack>& t) {
  t.field("RayCast", &PlayerAttack::RayCast)
      .field("Attack", &PlayerAttack::Attack)
      .field("hit_sound", &PlayerAttack::hit_sound)
      .op("OnClickAttack", &PlayerAttack::OnClickAttack)
      .op("sound_off", &PlayerAttack::sound_off);
}

void PlayerAttack::OnBegin() {
  engine::Animation* clips = object().get_component<engine::Animation>();
  if (clips != nullptr && Attack != nullptr) {
    clips->set_layer(Attack->name, kClipLayer);
    clips->set_wrap(Attack->name, engine::WrapMode::Once);
  } else {
    engine::log_line("PlayerAttack on \"" + object().name() + "\": missing " +
                     (clips == nullptr ? "a clip player on the object" : "the Attack clip"));
  }
  if (engine::AudioSource* s = hit_sound.get()) s->volume = 0.0f;
}

void PlayerAttack::OnFrame() {
  if (!turning_) return;
  turn_elapsed_ += world().time().frame_time;
  // With frames of 0.04 seconds the elapsed time runs 0.04, 0.08, 0.12, so the rays are cast on
  // the third frame.
  if (turn_elapsed_ >= kTurnTime) {
    finish_turn();
    return;
  }
  const engine::Object* target = turn_target_.get();
  // If the target has vanished the clock still runs, and finish_turn strikes along the current
  // facing.
  if (target == nullptr) return;
  // The end yaw is worked out anew each frame, so the turn follows an animal that moves; the start
  // yaw stays fixed.
  face(engine::lerp_angle_degrees(turn_from_yaw_, yaw_toward(target->position()),
                                  turn_elapsed_ / kTurnTime));
}

void PlayerAttack::OnClickAttack() {
  // A game held still by the pause or the task panel takes no strike.
  if (!(world().time().time_scale > 0.0f)) return;
  // The attack's own sound: it plays whatever the sound setting says.
  if (engine::AudioSource* s = hit_sound.get()) {
    // An earlier sound_off disabled the source as well as muting it, so both have to be undone.
    s->set_enabled(true);
    s->volume = 1.0f;
  }
  engine::Animation* clips = object().get_component<engine::Animation>();
  if (clips != nullptr && Attack != nullptr) clips->cross_fade(Attack->name, kClipFade, true);

  // A press that comes while the last one still turns strikes that one at once: every press
  // casts its rays.
  if (turning_) finish_turn();
  // Chosen only after any pending strike has landed, since that strike may leave the former
  // nearest animal dying, and the search skips those.
  Animal_attack* animal = nearest_animal();
  engine::Object* body = animal != nullptr ? animal->animal.get() : nullptr;
  const float yaw = object().euler_angles().y;
  // Wrapping keeps the comparison right across north: from yaw 359 to yaw 1 the raw difference is
  // -358, but wrapped it is 2, which needs no timed turn.
  if (body != nullptr &&
      std::fabs(engine::wrap_degrees_180(yaw_toward(body->position()) - yaw)) > kFacingDegrees) {
    turn_target_ = body;
    turn_from_yaw_ = yaw;
    turn_elapsed_ = 0.0f;
    turning_ = true;
  } else {
    if (body != nullptr) face(yaw_toward(body->position()));
    strike();
  }
  invoke("sound_off", kSoundTime);
}

void PlayerAttack::finish_turn() {
  turning_ = false;
  if (const engine::Object* target = turn_target_.get()) face(yaw_toward(target->position()));
  turn_target_ = nullptr;
  strike();
}

void PlayerAttack::strike() {
  // Read once, after the turn is complete, so the rays are all parallel.
  const engine::Vec3 facing = object().forward();
  for (const engine::Handle<engine::Object>& entry : RayCast) {
    const engine::Object* origin = entry.get();
    if (origin == nullptr) continue;
    // Cleared before each cast so that a miss cannot leave the previous ray's hit behind.
    Hitt = engine::RaycastHit{};
    if (!engine::raycast(world(), origin->position(), facing, kReach, &Hitt)) continue;
    if (Hitt.object == nullptr || !Hitt.object->compare_tag("Enemy")) continue;
    if (auto* animal = Hitt.object->get_component_in_parent<Animal_attack>()) {
      // Damage is per ray, not per press: three rays that meet the same animal take 30 from it.
      animal->loose_health(kDamage);
    }
  }
}

// The nearest living animal whose body stands within the rays' reach, on the ground.
Animal_attack* PlayerAttack::nearest_animal() {
  animals_.clear();
  world().find_all(animals_);
  const engine::Vec3 here = object().position();
  Animal_attack* nearest = nullptr;
  // Starting at the reach doubles as the range limit: an animal at exactly 3 still counts, one
  // beyond it never does.
  float best = kReach;
  for (Animal_attack* animal : animals_) {
    const engine::Object* body = animal->animal.get();
    if (body == nullptr || animal->dying() || animal->object().destroy_requested()) continue;
    engine::Vec3 to = body->position() - here;
    // Height is dropped so that an animal lower or higher than the rat is judged by ground
    // distance alone.
    to.y = 0.0f;
    const float d = glm::length(to);
    if (d <= best) {
      best = d;
      nearest = animal;
    }
  }
  return nearest;
}

float PlayerAttack::yaw_toward(const engine::Vec3& point) const {
  const engine::Vec3 to = point - object().position();
  // Almost straight above or below there is no usable direction, so the present yaw is returned
  // and no turn results.
  if (to.x * to.x + to.z * to.z < 1e-8f) return object().euler_angles().y;
  // With x as the first argument, yaw 0 looks along +z and a point along +x gives 90.
  return glm::degrees(std::atan2(to.x, to.z));
}

// Only the yaw turns: the rat never tilts toward an animal below its snout.
void PlayerAttack::face(float yaw) {
  const engine::Vec3 angles = object().euler_angles();
  object().set_euler_angles({angles.x, yaw, angles.z});
}

void PlayerAttack::sound_off() {
  if (engine::AudioSource* s = hit_sound.get()) {
    s->set_enabled(false);
    s->volume = 0.0f;
  }
}

}  // namespace game
