#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/registry.h"

namespace engine {
class Animation;
class CharacterController;
class Object;
class Patrol;
class RigidBody;
}  // namespace engine

namespace game {

class player_interact;

// A hostile animal (its object is tagged "Enemy"). Far from the rat it patrols; within
// `ActivationDistance` it turns to the rat and runs at it (through the CharacterController on
// `animal`, so that walls and shut doors stop it); within `attackDist` it stands and
// bites while a ray from its mouth reaches the rat. The rat's attacks take its health; at
// kDyingHealth or less it plays its death and, two seconds later, is removed and counted as a
// kill on the rat's player_interact.
class Animal_attack : public engine::Component {
 public:
  float attackDist = 1.0f;
  engine::Handle<engine::Object> player;  // the rat, looked up again every frame
  float enemyHealth = kFullHealth;
  const engine::AnimationClip* moveAnim = nullptr;
  const engine::AnimationClip* attackAnim = nullptr;
  const engine::AnimationClip* idleAnim = nullptr;
  const engine::AnimationClip* run = nullptr;
  engine::Handle<engine::Object> animal;  // the body that moves, turns and plays the clips
  const engine::AnimationClip* death = nullptr;
  float localSpeed = 5.0f;
  float ActivationDistance = 5.0f;
  float tempspeed = 0.0f;
  std::vector<engine::Handle<engine::Object>> RayCast;  // bite ray origins; the first is used
  // The rat's hit indicator, shown while a bite lands (the rat's interactions play the hit
  // sound while one is shown), as the man's hits show theirs.
  engine::Handle<engine::Object> hit_alert;

  static constexpr float kFullHealth = 100.0f;
  static constexpr float kDyingHealth = 10.0f;
  static constexpr float kTurnRate = 9.0f;        // times the frame time, toward the rat
  static constexpr float kBitePerFrame = 0.001f;  // of the rat's health bar
  static constexpr double kKilledDelay = 2.0;

  static void describe(engine::TypeBuilder<Animal_attack>& t);

  bool dying() const { return enemyHealth <= kDyingHealth; }

 protected:
  void OnBegin() override;
  void OnFrame() override;
  void OnDisable() override;

 public:
  void loose_health(int hit);
  void Killed();
  // The bite: turn to the rat, hold the body in place, and hurt the rat while the attack clip
  // plays and nothing stands between the mouth and the rat.
  void Attack();
  // The clip changes of a fight. They wait for nothing, so they are plain steps rather than
  // coroutines: one started every frame of a fight would allocate its frame every time.
  void AttackAnimation();
  void DeathAnimation();

 private:
  void frame_dying();
  // Shows the indicator, or takes it down when this animal was the one that showed it.
  void show_alert(bool shown);
  void chase(engine::Object& body, engine::Object& rat, float dt);
  engine::Animation* body_clips() const;
  engine::Animation* own_clips() const;
  void play_body_clip(const engine::AnimationClip* clip);
  void stop_body_clip(const engine::AnimationClip* clip);
  player_interact* rat_interactions();
  void report_missing_references() const;

  engine::Handle<engine::Patrol> patrol_;
  engine::Handle<engine::RigidBody> body_;
  engine::Handle<engine::CharacterController> walker_;  // on `animal`, what it chases through
  engine::Handle<player_interact> interact_;
  bool killed_scheduled_ = false;
  bool alert_shown_ = false;
  bool bit_ = false;  // a bite landed in this frame
  bool death_shown_ = false;
  bool no_rat_logged_ = false;
};

}  // namespace game
