#include "game/player/shirt_spot.h"

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/mapicons/map_icon.h"
#include "engine/physics/collider.h"
#include "game/level/object_switch.h"
#include "game/player/player_interact.h"

namespace game {

void Replacing_things::describe(engine::TypeBuilder<Replacing_things>& t) {
  t.field("replace_shirt", &Replacing_things::replace_shirt)
      .field("cloth_sound", &Replacing_things::cloth_sound)
      .op("rplc_shrt", &Replacing_things::rplc_shrt);
}

void Replacing_things::OnBegin() {
  activate(replace_shirt, false);
  if (engine::AudioSource* sound = cloth_sound.get()) sound->volume = 0.0f;
  tearing_ = false;
  offering_ = false;
  if (!replace_shirt || !cloth_sound) {
    engine::log_line("Replacing_things on \"" + object().name() +
                     "\": replace_shirt or cloth_sound is not set in the scene");
  }
}

void Replacing_things::stay_in(engine::Collider& other) {
  if (!other.object().compare_tag("Player")) return;
  // Once the swap is on its way the spot is done with the rat: it offers nothing more, even in
  // the step between the end of the tear and its own swap.
  if (tearing_) return;
  if (!player_interact::tear_cloth) {
    offering_ = true;
    show_tear_control(true);
    return;
  }
  // A tear is under way. It is this spot's only if the rat pressed the control this spot
  // offered; a spot the rat runs onto meanwhile stays as it is, for a tear of its own.
  if (offering_) start_swap();
}

void Replacing_things::leave(engine::Collider& other) {
  if (!other.object().compare_tag("Player")) return;
  // A press in the step the rat walked off still tears the shirt it was offered at.
  if (!tearing_ && offering_ && player_interact::tear_cloth) start_swap();
  offering_ = false;
  show_tear_control(false);
}

void Replacing_things::start_swap() {
  offering_ = false;
  // One press tears one shirt, even with two spots under the rat.
  player_interact* interact = rat();
  if (interact == nullptr || !interact->claim_tear()) return;
  show_tear_control(false);
  // The cloth sound plays whatever the sound setting says.
  if (engine::AudioSource* sound = cloth_sound.get()) {
    sound->volume = 1.0f;
    sound->set_enabled(true);
  }
  // One swap per tear: a call per physics step of the tear would keep hiding the tear control
  // for two seconds after the swap, also at the next spot the rat walks to.
  tearing_ = true;
  invoke("rplc_shrt", kSwapDelay);
}

void Replacing_things::rplc_shrt() {
  object().set_active(false);
  if (!engine::remove_map_icon(object())) {
    engine::log_line("Replacing_things: shirt spot \"" + object().name() +
                     "\" carries no map icon to remove");
  }
  activate(replace_shirt, true);
  show_tear_control(false);
  if (engine::AudioSource* sound = cloth_sound.get()) {
    sound->volume = 0.0f;
    sound->set_enabled(false);
  }
}

void Replacing_things::show_tear_control(bool shown) {
  if (player_interact* interact = rat()) activate(interact->tear_shirt, shown);
}

player_interact* Replacing_things::rat() {
  player_interact* interact = rat_.get();
  if (interact == nullptr || !interact->object().active_in_scene()) {
    interact = world().find_single<player_interact>();
    rat_ = interact;
  }
  return interact;
}

}  // namespace game
