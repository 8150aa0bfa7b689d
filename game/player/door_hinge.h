#pragma once

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/registry.h"

namespace engine {
class Animation;
class Animator;
}  // namespace engine

namespace game {

// Turns a door leaf about its hinge from what drives the door, so that an opened door really
// stands out of the rat's way (the leaf's colliders turn with it). It sits on the hinge object,
// the leaf's parent, and follows one of two drivers:
// - a door's clip player: while "door_open_in", "door_open_out", "door_close_in" or
//   "door_close_out" plays, the leaf turns from where the clip found it to that clip's end pose
//   over the clip's length, and it holds the end pose after the clip;
// - an animator: the leaf turns toward `open_yaw` while its bool "IsOpen" is true and back while
//   it is false, at `turn_speed`.
// Yaws are degrees about the hinge's up axis, relative to how the hinge stands in the scene
// (the shut door); positive turns right, as everywhere.
class door_hinge : public engine::Component {
 public:
  engine::Handle<engine::Animation> clips;  // found on the parents at start when not set
  engine::Handle<engine::Animator> animator;
  float in_open_yaw = -90.0f;  // the leaf's yaw once opened from the in side
  float out_open_yaw = 90.0f;  // the leaf's yaw once opened from the out side
  float open_yaw = 90.0f;      // the leaf's yaw while the animator's "IsOpen" is true
  float turn_speed = 180.0f;   // degrees a second, following the animator
  // The leaf's current yaw. Content sets where it starts: 0 for a shut door, or the open pose
  // of a door the scene places open (with the door's own position to match).
  float yaw = 0.0f;

  static void describe(engine::TypeBuilder<door_hinge>& t);

 protected:
  void OnBegin() override;
  void OnLateFrame() override;

 private:
  void follow_clips(engine::Animation& player);
  void follow_animator(const engine::Animator& driver);
  void pose();

  engine::Quat closed_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
  // The door clip that moved the leaf last, by its place in the clip table (-1: none), and the
  // yaw it started from.
  int clip_ = -1;
  float clip_from_yaw_ = 0.0f;
};

}  // namespace game
