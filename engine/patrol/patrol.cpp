#include "engine/patrol/patrol.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animation.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/character_controller.h"

namespace engine {

void Patrol::describe(TypeBuilder<Patrol>& t) {
  t.field("points", &Patrol::points)
      .field("speed", &Patrol::speed)
      .field("turn_speed", &Patrol::turn_speed)
      .field("wait_time", &Patrol::wait_time)
      .field("arrive_distance", &Patrol::arrive_distance)
      .field("ping_pong", &Patrol::ping_pong)
      .field("walk_clip", &Patrol::walk_clip)
      .field("idle_clip", &Patrol::idle_clip);
}

void Patrol::OnBegin() {
  // Found once: the character's parts do not change while it walks, and a search every frame
  // would walk its children for nothing.
  clips_ = object().get_component_in_children<Animation>(true);
  controller_ = object().get_component<CharacterController>();
  target_ = points.empty() ? -1 : 0;
}

void Patrol::OnEnable() {
  // Whoever had the character meanwhile may have played clips of its own and moved it: walk on
  // to the same point, and show the walking again.
  waiting_ = false;
  shown_clip_ = nullptr;
}

void Patrol::OnFrame() {
  const float dt = world().time().frame_time;
  if (!(dt > 0.0f)) return;
  if (controller_ != nullptr && controller_->is_active_and_enabled()) {
    // The controller never falls by itself; a walker standing at a point must still settle.
    fall_speed_ = controller_->is_grounded() ? 0.0f : fall_speed_ + controller_->gravity * dt;
  }

  Object* point = target_point();
  if (point == nullptr) {
    show_clip(idle_clip);
    walk_toward(object().position(), dt);
    return;
  }
  if (waiting_) {
    if (world().time().game_time <= wait_until_) {
      walk_toward(object().position(), dt);
      return;
    }
    waiting_ = false;
    advance_target();
    point = target_point();
    if (point == nullptr) return;
  }

  Vec3 to_point = point->position() - object().position();
  to_point.y = 0.0f;
  if (glm::length(to_point) <= std::max(arrive_distance, 0.0f)) {
    if (wait_time > 0.0f) {
      waiting_ = true;
      wait_until_ = world().time().game_time + wait_time;
      show_clip(idle_clip);
    } else {
      advance_target();
    }
    walk_toward(object().position(), dt);
    return;
  }
  show_clip(walk_clip);
  walk_toward(point->position(), dt);
}

Object* Patrol::target_point() {
  const int32_t n = static_cast<int32_t>(points.size());
  if (n == 0) {
    target_ = -1;
    return nullptr;
  }
  if (target_ < 0 || target_ >= n) target_ = 0;
  // A point destroyed in play is passed over; with none left the walker stands.
  for (int32_t tried = 0; tried < n; ++tried) {
    if (Object* p = points[static_cast<size_t>(target_)].get()) return p;
    advance_target();
  }
  return nullptr;
}

void Patrol::advance_target() {
  const int32_t n = static_cast<int32_t>(points.size());
  if (n <= 1) {
    target_ = n == 1 ? 0 : -1;
    return;
  }
  if (!ping_pong) {
    target_ = (target_ + 1) % n;
    return;
  }
  if (target_ + step_ < 0 || target_ + step_ >= n) step_ = -step_;
  target_ += step_;
}

void Patrol::walk_toward(const Vec3& target, float dt) {
  Vec3 to_target = target - object().position();
  to_target.y = 0.0f;
  const float distance = glm::length(to_target);
  Vec3 displacement{0.0f};
  if (distance > 0.0f && speed > 0.0f) {
    const Vec3 direction = to_target / distance;
    face(direction, dt);
    displacement = direction * std::min(speed * dt, distance);
  }
  if (controller_ != nullptr && controller_->is_active_and_enabled()) {
    controller_->move(displacement - kUp * (fall_speed_ * dt));
  } else if (displacement != Vec3(0.0f)) {
    object().set_position(object().position() + displacement);
  }
}

void Patrol::face(const Vec3& direction, float dt) {
  const Vec3 forward = object().forward();
  const float current = std::atan2(forward.x, forward.z);
  const float wanted = std::atan2(direction.x, direction.z);
  float turn = glm::degrees(wanted - current);
  turn = wrap_degrees_180(turn);
  if (turn_speed > 0.0f) {
    const float most = turn_speed * dt;
    turn = std::clamp(turn, -most, most);
  }
  if (turn == 0.0f) return;
  // About the world's vertical, so that a walker leaning on a slope keeps its lean.
  object().set_rotation(glm::angleAxis(glm::radians(turn), kUp) * object().rotation());
}

void Patrol::show_clip(const std::string& clip) {
  if (clip.empty() || clips_ == nullptr || shown_clip_ == &clip) return;
  shown_clip_ = &clip;
  clips_->cross_fade(clip);
}

}  // namespace engine
