#pragma once

#include <vector>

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

// The rat's attack, run by the attack control: the attack clip, the hit sound, and a short ray
// forward from each origin on the rat; each ray whose first hit is an animal ("Enemy") takes
// kDamage from it.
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

  static void describe(engine::TypeBuilder<PlayerAttack>& t);

 protected:
  void OnBegin() override;

 public:
  void OnClickAttack();
  void sound_off();
};

}  // namespace game
