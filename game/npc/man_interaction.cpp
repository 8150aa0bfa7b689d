/*
 * Runs the man's switch between patrolling and chasing the rat. The volume callbacks only record
 * what he touches, in follow_player and within_room, and put on the burger effect; OnFrame reads
 * those two together with player_interact::hidden and decides whether to chase or patrol. chase
 * turns him, then walks or hits according to distance, and drains the rat's health bar through a
 * player_interact found on first need. Delayed calls to with_room and particle_off end the two
 * timed states.
 */
#include "game/npc/man_interaction.h"

#include <glm/glm.hpp>
#include <string>

#include "engine/anim/animation.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/patrol/patrol.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/ui/image.h"
#include "game/level/gameplay.h"
#include "game/level/object_switch.h"
#include "game/level/progress_keys.h"
#include "game/npc/turning.h"
#include "game/npc/walking.h"
#include "game/player/player_interact.h"

namespace game {

namespace {
// Played by name on anim, so the man's clips must bear exactly these names.
constexpr const char* kWalkingClip = "walking";
constexpr const char* kHitClip = "hit";
}  // namespace

void man_interaction::describe(engine::TypeBuilder<man_interaction>& t) {
  t.field("anim", &man_interaction::anim)
      .field("player", &man_interaction::player)
      .field("follow_player", &man_interaction::follow_player)
      .field("lookx", &man_interaction::lookx)
      .field("lookz", &man_interaction::lookz)
      .field("current_pos", &man_interaction::current_pos)
      .field("follow", &man_interaction::follow)
      .field("within_room", &man_interaction::within_room)
      .field("hit_alert", &man_interaction::hit_alert)
      .field("hit_particle", &man_interaction::hit_particle)
      .field("man_hit_sound", &man_interaction::man_hit_sound)
      .op("with_room", &man_interaction::with_room)
      .op("particle_off", &man_interaction::particle_off);
}

void man_interaction::OnBegin() {
  activate(hit_particle, false);
  activate(hit_alert, false);
  anim = object().get_component_in_children<engine::Animation>();
  patrol_ = object().get_component<engine::Patrol>();
  walker_ = object().get_component<engine::CharacterController>();
  // A rat already set by the scene is kept; the tag search only fills a gap. OnFrame does not
  // search again, so without a rat here he does nothing per frame until player is set.
  if (player.get() == nullptr) player = world().find_with_tag("Player");
  // The sound is switched by volume: silent from the start, raised by a burger and silenced again
  // in particle_off.
  if (engine::AudioSource* s = man_hit_sound.get()) s->volume = 0.0f;
  lookz = 0.0f;
  follow_player = 0;
  lookx = 0.0f;
  within_room = kRoomNeutral;
  report_missing_references();
}

void man_interaction::stay_in(engine::Collider& other) {
  const engine::Object& o = other.object();
  // Only the neutral state leads into the room. In the 2 s after he has left, a stay in Room1 does
  // not count, so he cannot take up the chase at once.
  if (o.compare_tag("Room1") && within_room == kRoomNeutral) within_room = kInRoom;
  if (o.compare_tag("burgeR_ins")) {
    activate(hit_particle, true);
    gameplay* level = world().find_single<gameplay>();
    // The particle shows in any case; only the sound depends on the switch and on the level being
    // played.
    if (progress::sound_on(world()) && level != nullptr && level->number == gameplay::kPlaying) {
      if (engine::AudioSource* s = man_hit_sound.get()) s->volume = 1.0f;
    }
    // Scheduled again at every stay, the calls would pile up and the first of them would put
    // the particle out 2 s after the first stay however long the burger stays: the 2 s run
    // from the last stay instead.
    cancel_invoke("particle_off");
    invoke("particle_off", kParticleTime);
  }
  // While the rat hides, its presence in the volume must not start a chase, so the Player test
  // below is not reached.
  if (player_interact::hidden != 0) {
    enable_patrol(true);
    return;
  }
  if (o.compare_tag("Player")) follow_player = 1;
}

void man_interaction::leave(engine::Collider& other) {
  const engine::Object& o = other.object();
  if (player_interact::hidden != 0) {
    enable_patrol(true);
  } else if (o.compare_tag("Player")) {
    // The rat's leaving the volume does not call him off: he keeps following until it hides or he
    // leaves his room.
    follow_player = 1;
  }
  if (o.compare_tag("Room1")) {
    within_room = kRoomLeft;
    invoke("with_room", kRoomReturnTime);
  }
}

void man_interaction::OnFrame() {
  engine::Object* rat = player.get();
  if (rat == nullptr) return;
  const float dt = world().time().frame_time;
  const engine::Vec3 rat_position = rat->position();
  lookx = rat_position.x;
  lookz = rat_position.z;
  current_pos = object().position().y;
  // The rat's x and z at his own height, so that the chase neither tilts him nor leads him up or
  // down.
  follow = {lookx, current_pos, lookz};

  // A rat noticed while he is not yet in his room takes neither branch: follow_player stays 1 and
  // the chase begins once within_room says he is inside.
  if (follow_player != 1) {
    activate(hit_alert, false);
    enable_patrol(true);
  } else if (player_interact::hidden == 0 && within_room == kInRoom) {
    chase(*rat, dt);
  }

  // Checked after the chase step, so it has the last word in the frame. The indicator goes down in
  // the next frame, through the first branch above, unless a stay has set follow_player to 1
  // again.
  if (player_interact::hidden == 1 || within_room == kRoomLeft) {
    follow_player = 0;
    enable_patrol(true);
  }
}

void man_interaction::chase(engine::Object& rat, float dt) {
  engine::Object& self = object();
  // Faces the rat at once; the blended turn that follows starts from this heading and keeps only
  // the turn about the vertical axis.
  self.set_rotation(look_rotation(follow - self.position()));
  turn_toward(self, rat.position(), kTurnRate * dt);
  enable_patrol(false);

  const float d = glm::distance(self.position(), follow);
  engine::Animation* clips = anim.get();
  // At 2.5 he walks and at 1.5 he hits; from 1.97 up to 2 he does neither and the last clip is
  // left as it is. The distance is a level one, as follow lies at his height.
  if (d >= kWalkDistance) {
    // Each frame he covers the frame time's fraction of the gap, so he slows as he nears; he
    // walks there through his controller, so that walls, doors and furniture stop him.
    walk_to(self, glm::mix(self.position(), follow, dt), walker_.get());
    if (clips != nullptr) clips->cross_fade(kWalkingClip);
  } else if (d < kHitDistance) {
    if (clips != nullptr) clips->cross_fade(kHitClip);
    activate(hit_alert, true);
    // Scaled by the frame time, so a bar filled to 1 lasts 10 s of hitting at any frame rate.
    drain_health(kDrainPerSecond * dt);
  }
}

void man_interaction::with_room() {
  // Ends the time after leaving; the next stay in Room1 can put him back in the room.
  within_room = kRoomNeutral;
}

void man_interaction::particle_off() {
  activate(hit_particle, false);
  if (engine::AudioSource* s = man_hit_sound.get()) s->volume = 0.0f;
}

void man_interaction::drain_health(float amount) {
  player_interact* interact = rat_interactions();
  if (interact == nullptr) return;
  // With no bar the hit still shows its clip and indicator but drains nothing.
  if (engine::Image* bar = interact->health_bar.get()) bar->set_fill(bar->fill() - amount);
}

void man_interaction::enable_patrol(bool enabled) {
  enable(patrol_, enabled);
}

player_interact* man_interaction::rat_interactions() {
  if (player_interact* found = interact_.get()) return found;
  player_interact* found = world().find_single<player_interact>();
  interact_ = found;
  return found;
}

void man_interaction::report_missing_references() const {
  std::string missing;
  auto note = [&](const char* what, bool present) {
    if (present) return;
    if (!missing.empty()) missing += ", ";
    missing += what;
  };
  // Tested after OnBegin's tag search, so this entry means that neither the scene nor the search
  // gave a rat.
  note("the rat (player)", player.get() != nullptr);
  note("a clip player on the man", anim.get() != nullptr);
  note("a patrol on the man", patrol_.get() != nullptr);
  note("a character controller on the man (he chases through walls without one)",
       walker_.get() != nullptr);
  note("hit_alert", hit_alert.get() != nullptr);
  note("hit_particle", hit_particle.get() != nullptr);
  note("man_hit_sound", man_hit_sound.get() != nullptr);
  if (!missing.empty()) {
    engine::log_line("man_interaction on \"" + object().name() + "\": missing " + missing);
  }
}

}  // namespace game
