#pragma once

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/registry.h"

namespace engine {
class Animation;
class AudioSource;
class CharacterController;
class Collider;
class Object;
class Patrol;
}  // namespace engine

namespace game {

class player_interact;

// The man of the house. He patrols his room; once the rat has come inside his trigger volume he
// chases it, but only while he is inside his room (the volume tagged "Room1"), and near enough
// he hits it, draining its health bar. Hiding and his leaving the room end the chase. His
// walking between points is the Patrol on his object, which he switches off to chase; both walk
// through the CharacterController on his object, so that walls and shut doors stop him.
class man_interaction : public engine::Component {
 public:
  engine::Handle<engine::Animation> anim;  // found at start, on his object or its children
  engine::Handle<engine::Object> player;
  int32_t follow_player = 0;  // 1 while he chases the rat
  float lookx = 0.0f;
  float lookz = 0.0f;
  float current_pos = 0.0f;
  engine::Vec3 follow{0.0f};  // the rat's position at his height
  int32_t within_room = kRoomNeutral;
  engine::Handle<engine::Object> hit_alert;
  engine::Handle<engine::Object> hit_particle;
  engine::Handle<engine::AudioSource> man_hit_sound;

  static constexpr int32_t kRoomLeft = 0;  // the 2 s after his volume left the room
  static constexpr int32_t kRoomNeutral = 1;
  static constexpr int32_t kInRoom = 2;
  static constexpr float kTurnRate = 9.0f;      // times the frame time, toward the rat
  static constexpr float kWalkDistance = 2.0f;  // at this distance or more he walks on
  static constexpr float kHitDistance = 1.97f;  // below this he hits
  static constexpr float kDrainPerSecond = 0.1f;
  static constexpr double kParticleTime = 2.0;
  static constexpr double kRoomReturnTime = 2.0;

  static void describe(engine::TypeBuilder<man_interaction>& t);

 protected:
  void OnBegin() override;
  void OnVolumeStay(engine::Collider& other) override { stay_in(other); }
  void OnVolumeExited(engine::Collider& other) override { leave(other); }
  void OnFrame() override;

 public:
  // The stay and exit steps, public so that a test can drive them without a physics world.
  void stay_in(engine::Collider& other);
  void leave(engine::Collider& other);

  void with_room();
  void particle_off();

 private:
  void chase(engine::Object& rat, float dt);
  void drain_health(float amount);
  void enable_patrol(bool enabled);
  player_interact* rat_interactions();
  void report_missing_references() const;

  engine::Handle<engine::Patrol> patrol_;
  engine::Handle<engine::CharacterController> walker_;  // what he chases through
  engine::Handle<player_interact> interact_;
};

}  // namespace game
