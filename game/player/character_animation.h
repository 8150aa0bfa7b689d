#pragma once

#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/registry.h"

namespace engine {
class Animation;
class CharacterController;
}  // namespace engine

namespace game {

// Picks the rat's clips from the touch stick and the rat's state (walking, idle, running,
// eating, dead), sets how fast the stick moves the rat, and reports the rat's death to the level
// controller one second after the death clip starts.
class CharacterAnimation : public engine::Component {
 public:
  engine::Handle<engine::CharacterController> cc;  // found at start
  engine::Handle<engine::Animation> anim;          // found at start; plays "Walk" and "Idle"
  const engine::AnimationClip* run = nullptr;
  const engine::AnimationClip* eat = nullptr;  // also while tearing a shirt
  const engine::AnimationClip* dead = nullptr;
  static inline bool speed = false;     // the run control is held
  static inline bool deadbool = false;  // this level's death is still to be handled

  static constexpr float kWalkSpeed = 1.0f;
  static constexpr float kRunSpeed = 3.0f;
  static constexpr float kClipFade = 0.1f;
  static constexpr float kDeathClipSpeed = 0.4f;
  static constexpr double kFailDelay = 1.0;

  static void describe(engine::TypeBuilder<CharacterAnimation>& t);

 protected:
  void OnLoad() override;
  void OnBegin() override;
  void OnFrame() override;
  void OnLateFrame() override;

 public:
  void runUp();
  void runStop();
  void failed();

 private:
  void set_axis_speeds(float axis_speed);
  void cross_fade_own(const engine::AnimationClip* clip);
};

}  // namespace game
