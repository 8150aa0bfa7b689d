#pragma once

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/registry.h"

namespace engine {
class AudioSource;
class Collider;
class Object;
}  // namespace engine

namespace game {

class player_interact;

// A shirt spot, with its own trigger volume. While the rat stands on it the tear control shows;
// once the rat tears there (player_interact's tear_cloth, from the control this spot offered),
// the spot hides the control, plays its cloth sound and two seconds later gives way to the torn
// shirt, for good. A spot the rat reaches while another is being torn stays as it is, for a
// tear of its own. The shirt is counted by the rat's interactions, not here.
class Replacing_things : public engine::Component {
 public:
  engine::Handle<engine::Object> replace_shirt;     // the torn shirt shown after the swap
  engine::Handle<engine::AudioSource> cloth_sound;  // the tearing sound

  static constexpr double kSwapDelay = 2.0;

  static void describe(engine::TypeBuilder<Replacing_things>& t);

 protected:
  void OnBegin() override;
  void OnVolumeStay(engine::Collider& other) override { stay_in(other); }
  void OnVolumeExited(engine::Collider& other) override { leave(other); }

 public:
  // The volume steps, public so that a test can drive them without a physics world.
  void stay_in(engine::Collider& other);
  void leave(engine::Collider& other);

  void rplc_shrt();

  // The swap is under way or done: the spot offers no tear control any more.
  bool tearing() const { return tearing_; }

 private:
  void start_swap();
  void show_tear_control(bool shown);
  player_interact* rat();

  engine::Handle<player_interact> rat_;
  bool tearing_ = false;
  bool offering_ = false;  // the rat stands here and was offered the tear control
};

}  // namespace game
