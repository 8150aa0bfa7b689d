#pragma once

#include <vector>

#include "engine/core/math.h"

#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/registry.h"
#include "engine/physics/raycast.h"

namespace engine {
class AudioSource;
class Object;
}  // namespace engine

namespace game {

class Animal_attack;

// The rat's attack, run by the attack control: the attack clip, the hit sound, and a short ray
// forward from each origin on the rat; each ray whose first hit is an animal ("Enemy") takes
// kDamage from it. With a living animal within reach the rat first turns to the nearest one,
// over kTurnTime, so that the rays go where the animal is rather than where the rat faced.
class PlayerAttack : public engine::Component {
 public:
  std::vector<engine::Handle<engine::Object>> RayCast;  // ray origins, cast in this order
  // The last ray's result. Its pointers are good for the frame of the press only.
  engine::RaycastHit Hitt;
  const engine::AnimationClip* Attack = nullptr;
  engine::Handle<engine::AudioSource> hit_sound;

  static constexpr int kDamage = 10;
  static constexpr float kReach = 3.0f;
  static constexpr int kClipLayer = 6;
  static constexpr float kClipFade = 0.1f;
  static constexpr double kSoundTime = 1.0;
  static constexpr float kTurnTime = 0.1f;       // seconds from the press to the rays
  static constexpr float kFacingDegrees = 3.0f;  // this close to the animal needs no turn

  static void describe(engine::TypeBuilder<PlayerAttack>& t);

 protected:
  void OnBegin() override;
  void OnFrame() override;

 public:
  void OnClickAttack();
  void sound_off();

  // A press is turning the rat and its rays are still to come.
  bool turning() const { return turning_; }

 private:
  Animal_attack* nearest_animal();
  float yaw_toward(const engine::Vec3& point) const;
  void face(float yaw);
  void finish_turn();
  void strike();

  std::vector<Animal_attack*> animals_;  // found afresh at each press; kept for its room
  engine::Handle<engine::Object> turn_target_;
  float turn_from_yaw_ = 0.0f;
  float turn_elapsed_ = 0.0f;
  bool turning_ = false;
};

}  // namespace game
