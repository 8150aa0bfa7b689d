#include "engine/render/follow_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/sphere_sweep.h"
#include "engine/render/camera.h"

namespace engine {
namespace {

// Kept between the camera's ball and what stopped it, so that rounding never puts it inside.
constexpr float kSkin = 0.01f;
// The looks tried between pitch and max_pitch, this many degrees apart.
constexpr float kPitchStep = 6.0f;
// A higher look counts as having the whole way back when it is this close to it.
constexpr float kWorthRaising = 0.05f;
// A higher look is not taken where the bottom of the view meets something before this share of
// the way to the ground: the camera would sit over a sofa or a table, half the picture of it.
constexpr float kLeastGroundSeen = 0.9f;
// How long the way out must stay clear (or a lower look stay good) before the camera eases
// out (or down) to it.
constexpr float kSettle = 0.25f;

float fraction(float frame_time, float speed) {
  if (!(speed > 0.0f)) return 1.0f;
  return std::clamp(frame_time * speed, 0.0f, 1.0f);
}

}  // namespace

void FollowCamera::describe(TypeBuilder<FollowCamera>& t) {
  t.field("target", &FollowCamera::target)
      .field("pivot", &FollowCamera::pivot)
      .field("distance", &FollowCamera::distance)
      .at_least(0)
      .field("pitch", &FollowCamera::pitch)
      .range(-89, 89)
      .field("max_pitch", &FollowCamera::max_pitch)
      .range(-89, 89)
      .field("clearance", &FollowCamera::clearance)
      .at_least(0)
      .field("ease_out_speed", &FollowCamera::ease_out_speed)
      .at_least(0)
      .field("turn_speed", &FollowCamera::turn_speed)
      .at_least(0);
}

void FollowCamera::OnEnable() {
  snap();
}

bool FollowCamera::frame_target(Vec3& pivot_world, float& yaw) const {
  const Object* t = target.get();
  if (!t) return false;
  // Only the way the target faces on the ground counts: a rat tipped on a slope or in a clip
  // does not tip the view.
  Vec3 f = t->forward();
  f.y = 0.0f;
  yaw = glm::dot(f, f) > 1e-8f ? glm::degrees(std::atan2(f.x, f.z)) : yaw_;
  pivot_world = t->position() + quat_from_euler(Vec3(0.0f, yaw, 0.0f)) * pivot;
  return std::isfinite(pivot_world.x + pivot_world.y + pivot_world.z) && std::isfinite(yaw);
}

float FollowCamera::clear_distance(const Vec3& pivot_world, float look_pitch) const {
  const float wanted = std::max(std::isfinite(distance) ? distance : 0.0f, 0.0f);
  if (wanted <= 0.0f) return 0.0f;
  const Vec3 back = -(quat_from_euler(Vec3(look_pitch, yaw_, 0.0f)) * kForward);
  SweepHit hit;
  if (!sphere_sweep(world(), pivot_world, clearance, back, wanted, target.get(), &hit)) {
    return wanted;
  }
  return std::clamp(hit.distance - kSkin, 0.0f, wanted);
}

float FollowCamera::wanted_pitch(const Vec3& pivot_world) const {
  const float wanted = distance - kSkin;
  if (clear_distance(pivot_world, pitch) >= wanted) return pitch;
  // Higher only for the whole way back: a steeper look that merely gets a little farther shows
  // the floor under the target and little else.
  const float steepest = std::min(std::isfinite(max_pitch) ? max_pitch : pitch, 89.0f);
  for (float p = pitch + kPitchStep; p <= steepest + 1e-3f; p += kPitchStep) {
    const float clear = clear_distance(pivot_world, p);
    if (clear >= wanted - kWorthRaising && !looks_down_on_something(pivot_world, p, clear)) {
      return p;
    }
  }
  return pitch;
}

bool FollowCamera::looks_down_on_something(const Vec3& pivot_world, float look_pitch,
                                           float along) const {
  const Object* t = target.get();
  const Camera* camera = object().get_component<Camera>();
  if (!t || !camera) return false;
  const Quat turn = quat_from_euler(Vec3(look_pitch, yaw_, 0.0f));
  const Vec3 eye = pivot_world - (turn * kForward) * along;
  // The lowest line of the view, and how far along it the ground the target stands on is.
  const float lowest = look_pitch + 0.5f * std::clamp(camera->field_of_view, 1.0f, 179.0f);
  if (lowest >= 89.0f) return false;
  const Vec3 down = quat_from_euler(Vec3(lowest, yaw_, 0.0f)) * kForward;
  const float height = eye.y - t->position().y;
  const float sine = -down.y;
  if (!(height > 0.0f) || !(sine > 1e-3f)) return false;
  const float to_ground = height / sine;
  SweepHit hit;
  return sphere_sweep(world(), eye, 0.0f, down, to_ground, t, &hit) &&
         hit.distance < kLeastGroundSeen * to_ground;
}

void FollowCamera::place(const Vec3& pivot_world, float along) {
  const Quat turn = quat_from_euler(Vec3(pitch_, yaw_, 0.0f));
  object().set_position(pivot_world - (turn * kForward) * along);
  object().set_rotation(turn);
}

void FollowCamera::snap() {
  Vec3 pivot_world;
  float yaw = 0.0f;
  if (!frame_target(pivot_world, yaw)) return;
  yaw_ = yaw;
  pitch_ = wanted_pitch(pivot_world);
  current_distance_ = clear_distance(pivot_world, pitch_);
  recent_ = Recent{};
  place(pivot_world, current_distance_);
}

void FollowCamera::Recent::add(double t, float clear_distance, float wanted_pitch) {
  time[next] = t;
  clear[next] = clear_distance;
  pitch[next] = wanted_pitch;
  next = (next + 1) % kCapacity;
  count = std::min(count + 1, kCapacity);
}

void FollowCamera::Recent::since(double t, float& least_clear, float& steepest) const {
  for (size_t i = 0; i < count; ++i) {
    if (time[i] + 1e-9 < t) continue;
    least_clear = std::min(least_clear, clear[i]);
    steepest = std::max(steepest, pitch[i]);
  }
}

void FollowCamera::OnLateFrame() {
  Vec3 pivot_world;
  float yaw = 0.0f;
  if (!frame_target(pivot_world, yaw)) return;
  const float dt = world().time().delta();
  const double now = world().time().game_time;
  yaw_ = turn_speed > 0.0f ? lerp_angle_degrees(yaw_, yaw, fraction(dt, turn_speed)) : yaw;
  // The look: up as soon as a higher one sees farther, down only to what has stayed good for a
  // moment. The distance is then for the look taken now, so nothing is ever in the way.
  const float wanted_now = wanted_pitch(pivot_world);
  float wanted = wanted_now;
  float unused = distance;
  recent_.since(now - kSettle, unused, wanted);
  pitch_ += (wanted - pitch_) * fraction(dt, ease_out_speed);
  const float clear = clear_distance(pivot_world, pitch_);
  recent_.add(now, clear, wanted_now);
  // In at once; out by the glide, and only as far as the way has stayed clear, so that an edge
  // the target sways across does not shake the view.
  float stayed_clear = clear;
  float unused_pitch = pitch_;
  recent_.since(now - kSettle, stayed_clear, unused_pitch);
  if (clear <= current_distance_) {
    current_distance_ = clear;
  } else if (stayed_clear > current_distance_) {
    current_distance_ += (stayed_clear - current_distance_) * fraction(dt, ease_out_speed);
  }
  place(pivot_world, current_distance_);
}

}  // namespace engine
