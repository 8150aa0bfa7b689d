#pragma once

#include <array>
#include <cstddef>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/registry.h"

namespace engine {

// A camera rig that rides behind and above a target, looking at it, and keeps out of walls and
// furniture. Its place is `distance` back from the target's `pivot` along the view, which is
// tilted down by `pitch` and turned the way the target faces (so "forward" on a stick read
// against the camera is where the target looks). Every frame, after all other per-frame work,
// a ball of `clearance` is swept from the pivot toward that place: the camera stops short of the
// first solid thing in the way, so nothing stands between it and the target and it is never
// inside a collider. It comes in at once and goes back out gently (`ease_out_speed`), and only
// as far as the way has stayed clear over the last moment, so a target swaying at the edge of a
// wall does not shake it in and out. When the way back is short (a sofa behind the
// target), it also looks from higher up, up to `max_pitch`, where that sees over what is in the
// way, unless it would look down from right above something (a sofa seat under the camera
// fills half the picture), and comes back down to `pitch` as gently once it is not.
//
// The object's own placement is written, in world space; put it at the top of the scene (not
// under the target) so that nothing else moves it. It places itself at once when it is enabled
// or activated, so a camera switched back on shows the right view in its first frame.
class FollowCamera : public Component {
 public:
  Handle<Object> target;
  Vec3 pivot{0.0f, 0.3f, 0.0f};  // in the target's space: the point looked at
  float distance = 2.2f;         // from the pivot, when nothing is in the way
  float pitch = 22.0f;           // degrees, positive looks down
  float max_pitch = 22.0f;       // the steepest it looks down from to see over something
  float clearance = 0.12f;       // radius kept clear of colliders round the camera
  // Fractions per second of what is left (the camera glide's measure): how quickly the camera
  // goes back out once the way is clear, and how quickly it turns after the target (0 turns
  // with it at once).
  float ease_out_speed = 3.0f;
  float turn_speed = 0.0f;

  static void describe(TypeBuilder<FollowCamera>& t);

  // How far from the pivot the camera stands now, and how steeply it looks down.
  float current_distance() const { return current_distance_; }
  float current_pitch() const { return pitch_; }
  // Places the camera at once: at the target's back, as far out as the way allows.
  void snap();

 protected:
  void OnEnable() override;
  void OnLateFrame() override;

 private:
  // Where the pivot is, and which way the target faces.
  bool frame_target(Vec3& pivot_world, float& yaw) const;
  // How far back from the pivot the way is clear, looking down by `look_pitch`.
  float clear_distance(const Vec3& pivot_world, float look_pitch) const;
  // The lowest look from `pitch` up to `max_pitch` that has the whole distance clear, leaving
  // out looks from right above something; `pitch` when there is none.
  float wanted_pitch(const Vec3& pivot_world) const;
  // Whether the camera `along` back at `look_pitch` would look down on something close below
  // it (the bottom of its view stopped well short of the ground).
  bool looks_down_on_something(const Vec3& pivot_world, float look_pitch, float along) const;
  void place(const Vec3& pivot_world, float along);

  float current_distance_ = 0.0f;
  float yaw_ = 0.0f;
  float pitch_ = 0.0f;
  // What the way looked like over the last moment (a few frames at any frame rate): the camera
  // goes out only as far as it stayed clear, and down only as low as stayed good.
  struct Recent {
    static constexpr size_t kCapacity = 64;
    std::array<double, kCapacity> time{};
    std::array<float, kCapacity> clear{};
    std::array<float, kCapacity> pitch{};
    size_t count = 0;
    size_t next = 0;
    void add(double t, float clear_distance, float wanted_pitch);
    // The least clear distance and the steepest wanted look since `since`.
    void since(double since, float& least_clear, float& steepest) const;
  };
  Recent recent_;
};

}  // namespace engine
