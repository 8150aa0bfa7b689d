#include "game/player/player_attack.h"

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

void PlayerAttack::OnClickAttack() {
  // A game held still by the pause or the task panel takes no strike.
  if (!(world().time().time_scale > 0.0f)) return;
  // The attack's own sound: it plays whatever the sound setting says.
  if (engine::AudioSource* s = hit_sound.get()) {
    s->set_enabled(true);
    s->volume = 1.0f;
  }
  engine::Animation* clips = object().get_component<engine::Animation>();
  if (clips != nullptr && Attack != nullptr) clips->cross_fade(Attack->name, kClipFade, true);

  const engine::Vec3 facing = object().forward();
  for (const engine::Handle<engine::Object>& entry : RayCast) {
    const engine::Object* origin = entry.get();
    if (origin == nullptr) continue;
    Hitt = engine::RaycastHit{};
    if (!engine::raycast(world(), origin->position(), facing, kReach, &Hitt)) continue;
    if (Hitt.object == nullptr || !Hitt.object->compare_tag("Enemy")) continue;
    if (auto* animal = Hitt.object->get_component_in_parent<Animal_attack>()) {
      animal->loose_health(kDamage);
    }
  }
  invoke("sound_off", kSoundTime);
}

void PlayerAttack::sound_off() {
  if (engine::AudioSource* s = hit_sound.get()) {
    s->set_enabled(false);
    s->volume = 0.0f;
  }
}

}  // namespace game
