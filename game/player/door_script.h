#pragma once

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/registry.h"

namespace engine {
class Animation;
class Collider;
}  // namespace engine

namespace game {

// A door the rat opens and closes with the on-screen door controls. It swings away from the side
// the rat stands on and is closed again from the other side. The door object carries its own
// trigger volume (the rat is "at" the door while inside it) and two child volumes tagged
// "door_in" and "door_out", one on each side; the rat's interactions write which side it stands
// on and show the controls that fit the door's position.
class door_script : public engine::Component {
 public:
  engine::Handle<engine::Animation> anim;  // the first clip player on the door or its children
  int32_t player_door = 0;  // 1 while the rat is inside the door's own trigger volume
  int32_t door_pos = 0;     // 0 closed, 1 opened from the in side, 2 opened from the out side
  int32_t in_door = 0;      // 1 while the rat stands in the "door_in" volume
  int32_t out_door = 0;     // 1 while the rat stands in the "door_out" volume

  static constexpr int32_t kClosed = 0;
  static constexpr int32_t kOpenedFromIn = 1;
  static constexpr int32_t kOpenedFromOut = 2;

  static void describe(engine::TypeBuilder<door_script>& t);

 protected:
  void OnBegin() override;
  void OnVolumeEntered(engine::Collider& other) override { entered(other); }
  void OnVolumeExited(engine::Collider& other) override { exited(other); }

 public:
  // The volume steps, public so that a test can drive them without a physics world.
  void entered(engine::Collider& other);
  void exited(engine::Collider& other);

  void door_open();
  void door_close();

 private:
  void play(const char* clip);

  // Rat colliders inside the door's volumes: a door whose trigger is made of several volumes
  // must not let the rat go when it leaves one of them while still standing in another.
  int player_overlaps_ = 0;
};

}  // namespace game
