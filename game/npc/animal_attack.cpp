/*
 * Drives one hostile animal from frame to frame, choosing between dying, patrolling, chasing and
 * biting by its health and its distance to the rat. OnBegin fetches the components and resets the
 * state; OnFrame then looks up the rat, stores it in player and calls chase or Attack, which rely
 * on that frame's lookup. Attack reports a landed bite through bit_, which OnFrame clears first
 * and turns into the hit indicator last. Once health is low enough the death branch takes over
 * each frame, and a single delayed call to Killed counts the kill and destroys the object.
 */
#include "game/npc/animal_attack.h"

#include <glm/glm.hpp>
#include <limits>
#include <string>

#include "engine/anim/animation.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/patrol/patrol.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/raycast.h"
#include "engine/physics/rigid_body.h"
#include "engine/ui/image.h"
#include "game/level/object_switch.h"
#include "game/npc/turning.h"
#include "game/npc/walking.h"
#include "game/player/player_interact.h"

namespace game {

void Animal_attack::describe(engine::TypeBuilder<Animal_attack>& t) {
  // OnBegin overwrites enemyHealth and tempspeed, so values set for them beforehand do not last.
  // Killed is also scheduled by its text name in frame_dying, so the two spellings must stay
  // alike.
  t.field("attackDist", &Animal_attack::attackDist)
      .field("player", &Animal_attack::player)
      .field("enemyHealth", &Animal_attack::enemyHealth)
      .field("moveAnim", &Animal_attack::moveAnim)
      .field("attackAnim", &Animal_attack::attackAnim)
      .field("idleAnim", &Animal_attack::idleAnim)
      .field("run", &Animal_attack::run)
      .field("animal", &Animal_attack::animal)
      .field("death", &Animal_attack::death)
      .field("localSpeed", &Animal_attack::localSpeed)
      .field("ActivationDistance", &Animal_attack::ActivationDistance)
      .field("tempspeed", &Animal_attack::tempspeed)
      .field("RayCast", &Animal_attack::RayCast)
      .field("hit_alert", &Animal_attack::hit_alert)
      .op("loose_health", &Animal_attack::loose_health)
      .op("Killed", &Animal_attack::Killed)
      .op("Attack", &Animal_attack::Attack)
      .op("AttackAnimation", &Animal_attack::AttackAnimation)
      .op("DeathAnimation", &Animal_attack::DeathAnimation);
}

namespace {

void set_wrap(engine::Animation* clips, const engine::AnimationClip* clip, engine::WrapMode wrap) {
  if (clips != nullptr && clip != nullptr) clips->set_wrap(clip->name, wrap);
}

}  // namespace

void Animal_attack::OnBegin() {
  patrol_ = object().get_component<engine::Patrol>();
  body_ = object().get_component<engine::RigidBody>();
  if (engine::Object* body = animal.get())
    walker_ = body->get_component<engine::CharacterController>();
  // Comes after the lookups above, since it tests the handles they fill; earlier it would report
  // them all as missing.
  report_missing_references();
  engine::Animation* clips = body_clips();
  set_wrap(clips, death, engine::WrapMode::Once);
  set_wrap(clips, moveAnim, engine::WrapMode::Loop);
  set_wrap(clips, run, engine::WrapMode::Loop);
  // Attack bites only while this clip is playing, so it loops to keep the bites coming.
  set_wrap(clips, attackAnim, engine::WrapMode::Loop);
  set_wrap(clips, idleAnim, engine::WrapMode::Once);
  stop_body_clip(attackAnim);
  stop_body_clip(death);
  enemyHealth = kFullHealth;
  // Keeps the starting speed, because a bite sets localSpeed to 0 and chase has to put it back.
  tempspeed = localSpeed;
  killed_scheduled_ = false;
  death_shown_ = false;
}

void Animal_attack::OnFrame() {
  // A frame of a paused game is no frame of play: the animal stands as it is, indicator and all.
  if (!(world().time().frame_time > 0.0f)) return;
  bit_ = false;
  // Tested before the rat is looked up, so a dying animal finishes its death even in a scene with
  // no rat.
  if (dying()) {
    show_alert(false);
    frame_dying();
    return;
  }
  engine::Object* rat = world().find_with_tag("Player");
  player = rat;
  engine::Object* body = animal.get();
  if (rat == nullptr || body == nullptr) {
    if (!no_rat_logged_) {
      no_rat_logged_ = true;
      engine::log_line(
          "Animal_attack on \"" + object().name() + "\": " +
          (rat == nullptr ? "no object tagged \"Player\" in the scene" : "no animal body to move"));
    }
    return;
  }
  const float dt = world().time().frame_time;

  // With the default distances of 5 and 1, a rat 3 away is chased, one 0.8 away is bitten and one
  // 6 away leaves the animal on patrol. Exactly 5 still counts as near, and exactly 1 as biting
  // distance.
  if (glm::distance(rat->position(), body->position()) <= ActivationDistance) {
    if (engine::RigidBody* rb = body_.get()) rb->use_gravity = true;
    if (glm::distance(rat->position(), body->position()) > attackDist) {
      chase(*body, *rat, dt);
    } else {
      // Zero speed makes the move inside Attack a move to the spot where the body already is,
      // which holds it in place.
      localSpeed = 0.0f;
      AttackAnimation();
      Attack();
      enable(patrol_, false);
    }
  }

  // Measured again: the chase has moved the body.
  if (glm::distance(rat->position(), body->position()) > ActivationDistance) {
    enable(patrol_, true);
    stop_body_clip(attackAnim);
    play_body_clip(moveAnim);
  }
  // Runs on each frame that gets this far, so the indicator goes down in the first such frame
  // without a bite.
  show_alert(bit_);
}

void Animal_attack::OnDisable() {
  // OnFrame is what normally takes the indicator down; without this one, a disabled animal could
  // leave it showing.
  show_alert(false);
}

void Animal_attack::show_alert(bool shown) {
  if (shown) {
    activate(hit_alert, true);
    alert_shown_ = true;
  } else if (alert_shown_) {
    // Reached only if this animal put the indicator up. An animal that is merely patrolling asks
    // for false every frame and must not hide an indicator that something else is showing.
    activate(hit_alert, false);
    alert_shown_ = false;
  }
}

void Animal_attack::frame_dying() {
  stop_body_clip(attackAnim);
  stop_body_clip(idleAnim);
  stop_body_clip(moveAnim);
  DeathAnimation();
  // Health stays low for the whole death, so this is reached every frame; without the flag each
  // frame would schedule another Killed.
  if (!killed_scheduled_) {
    killed_scheduled_ = true;
    invoke("Killed", kKilledDelay);
  }
}

void Animal_attack::chase(engine::Object& body, engine::Object& rat, float dt) {
  // The patrol goes off before the body is moved, so that the two do not pull it in different
  // directions.
  enable(patrol_, false);
  stop_body_clip(attackAnim);
  // Undoes the 0 left by a bite. The pace of the chase does not come from localSpeed but from the
  // blend below.
  localSpeed = tempspeed;
  // At 60 frames per second the factor is 9/60, so 0.15 of the remaining turn is made each frame.
  // turn_toward caps it at 1, which a frame longer than 1/9 s would pass.
  turn_toward(body, rat.position(), kTurnRate * dt);
  // Each frame the body closes the frame time's fraction of the gap, so it slows as it nears;
  // it walks there through its controller, so that walls, doors and furniture stop it.
  walk_to(body, glm::mix(object().position(), rat.position(), dt), walker_.get());
  play_body_clip(run);
}

void Animal_attack::loose_health(int hit) {
  // Nothing is held at 0 here; the next played frame sees the result through dying(). Three hits
  // of 30 take 100 to 10, which already counts as dying.
  enemyHealth -= static_cast<float>(hit);
}

void Animal_attack::Killed() {
  show_alert(false);
  if (player_interact* rat = rat_interactions()) {
    activate(rat->player_attack, false);
    rat->enemy += 1;
  } else {
    engine::log_line("Animal_attack on \"" + object().name() +
                     "\": no player_interact in the scene to count the kill on");
  }
  // The animal goes whether or not the kill could be counted, and last, after the object's name
  // has been used for the log.
  world().destroy(object());
}

void Animal_attack::Attack() {
  engine::Object* rat = player.get();
  engine::Object* body = animal.get();
  if (rat == nullptr || body == nullptr) return;
  const float dt = world().time().frame_time;
  // The bite is counted per frame, not per second: a frame of a paused game is no frame of
  // play, and must not bite.
  if (!(dt > 0.0f)) return;
  turn_toward(*body, rat->position(), kTurnRate * dt);
  if (engine::RigidBody* rb = body_.get()) {
    rb->move_position(rb->position() + body->forward() * (localSpeed * dt));
  }

  engine::Animation* clips = body_clips();
  // The clip is looked for on the animal's own player, so without one the animal turns to the rat
  // but never bites.
  if (clips == nullptr || attackAnim == nullptr || !clips->is_playing(attackAnim->name)) return;
  engine::Object* mouth = RayCast.empty() ? nullptr : RayCast.front().get();
  if (mouth == nullptr) return;
  engine::RaycastHit hit;
  const engine::Vec3 origin = mouth->position();
  // The ray has no length limit; what it hits decides. A wall in front of the rat fails the tag
  // test below, and no bite lands.
  if (!engine::raycast(world(), origin, rat->position() - origin,
                       std::numeric_limits<float>::infinity(), &hit)) {
    return;
  }
  if (hit.object == nullptr || !hit.object->compare_tag("Player")) return;
  if (player_interact* interact = rat_interactions()) {
    if (engine::Image* bar = interact->health_bar.get()) {
      // A bar filled to 1 lasts 1000 biting frames, about 17 s at 60 frames per second.
      bar->set_fill(bar->fill() - kBitePerFrame);
    }
  }
  // Set once the ray has reached the rat, even if there was no health bar to drain.
  bit_ = true;
}

void Animal_attack::AttackAnimation() {
  engine::Animation* clips = own_clips();
  if (clips != nullptr && attackAnim != nullptr) clips->cross_fade(attackAnim->name);
}

void Animal_attack::DeathAnimation() {
  // Asked for on every frame of the death, but played once: a death clip that has run out would
  // otherwise start over the next frame and the animal would die again and again.
  if (death_shown_) return;
  engine::Animation* clips = own_clips();
  if (clips == nullptr || death == nullptr) return;
  // Set only once there is a player and a clip, so until then each dying frame tries again.
  death_shown_ = true;
  clips->cross_fade(death->name);
}

engine::Animation* Animal_attack::body_clips() const {
  engine::Object* body = animal.get();
  return body != nullptr ? body->get_component<engine::Animation>() : nullptr;
}

// The clip player beside this component, which is the same as body_clips() only if animal refers
// to this very object.
engine::Animation* Animal_attack::own_clips() const {
  return object().get_component<engine::Animation>();
}

void Animal_attack::play_body_clip(const engine::AnimationClip* clip) {
  engine::Animation* clips = body_clips();
  if (clips == nullptr || clip == nullptr) return;
  // Played again while it plays, a clip would start over every frame and never move.
  if (!clips->is_playing(clip->name)) clips->play(clip->name);
}

void Animal_attack::stop_body_clip(const engine::AnimationClip* clip) {
  engine::Animation* clips = body_clips();
  if (clips != nullptr && clip != nullptr) clips->stop(clip->name);
}

player_interact* Animal_attack::rat_interactions() {
  // The scene is searched only when the kept handle gives nothing, on first use or after the
  // component it named is gone.
  if (player_interact* found = interact_.get()) return found;
  player_interact* found = world().find_single<player_interact>();
  interact_ = found;
  return found;
}

void Animal_attack::report_missing_references() const {
  std::string missing;
  auto note = [&](const char* what, bool present) {
    if (present) return;
    if (!missing.empty()) missing += ", ";
    missing += what;
  };
  // A missing animal brings two more entries with it, the controller and the clip player that are
  // looked up on it.
  note("animal", animal.get() != nullptr);
  note("a bite ray origin (RayCast)", !RayCast.empty() && RayCast.front().get() != nullptr);
  note("a patrol on the object", patrol_.get() != nullptr);
  note("a rigid body on the object", body_.get() != nullptr);
  note("a character controller on the animal (it chases through walls without one)",
       walker_.get() != nullptr);
  note("a clip player on the object", own_clips() != nullptr);
  note("a clip player on the animal", body_clips() != nullptr);
  note("moveAnim", moveAnim != nullptr);
  note("attackAnim", attackAnim != nullptr);
  note("run", run != nullptr);
  note("death", death != nullptr);
  if (!missing.empty()) {
    engine::log_line("Animal_attack on \"" + object().name() + "\": missing " + missing);
  }
}

}  // namespace game
