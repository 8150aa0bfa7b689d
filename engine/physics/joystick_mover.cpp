/*
 * Each physics step turns the stick axes into a ground velocity relative to the camera, adds a
 * fall speed kept between steps, and passes both to the controller as one displacement. The
 * collision flags that come back decide whether the fall speed survives, and the object then turns
 * toward its planar velocity.
 */
#include "engine/physics/joystick_mover.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/character_controller.h"
#include "engine/render/camera.h"

namespace engine {

void JoystickMover::describe(TypeBuilder<JoystickMover>& t) {
  t.field("turn_speed", &JoystickMover::turn_speed);
}

Camera* JoystickMover::find_live_camera() {
  // The first camera of the scene is nearly always the live one, and finding it stops there.
  Camera* first = world().find_single<Camera>();
  if (!first || first->enabled()) return first;
  cameras_.clear();
  world().find_all(cameras_);
  for (Camera* c : cameras_) {
    if (c->enabled()) return c;
  }
  return nullptr;
}

void JoystickMover::OnEnable() {
  fall_speed_ = 0.0f;
}

void JoystickMover::OnPhysicsStep() {
  auto* controller = object().get_component<CharacterController>();
  if (!controller || !controller->is_active_and_enabled()) return;
  Input& input = world().input();
  const float h = input.axis("Horizontal") * input.axis_speed("Horizontal");
  const float v = input.axis("Vertical") * input.axis_speed("Vertical");

  // The game is seen from behind: "up" on the stick is where the camera looks, on the ground.
  Camera* camera = find_live_camera();
  Vec3 forward = kForward;
  if (camera) {
    Vec3 f = camera->object().forward();
    f.y = 0.0f;
    const float len = glm::length(f);
    // A camera looking straight down flattens to almost nothing, and dividing by that length would
    // blow up, so kForward stays.
    if (len > 1e-4f) forward = f / len;
  }
  const Vec3 right = glm::cross(kUp, forward);
  const Vec3 planar = right * h + forward * v;

  const float dt = world().time().delta();
  const float gravity = std::isfinite(controller->gravity) ? controller->gravity : 0.0f;
  if (controller->is_grounded()) fall_speed_ = 0.0f;
  // Added even when grounded, so the move still presses down: gravity 10 and dt 0.02 give speed
  // 0.2 and a drop of 0.004.
  fall_speed_ += gravity * dt;
  const uint8_t flags = controller->move(planar * dt + Vec3(0.0f, -fall_speed_ * dt, 0.0f));
  if ((flags & kCollidedBelow) || ((flags & kCollidedAbove) && fall_speed_ < 0.0f)) {
    fall_speed_ = 0.0f;
  }

  // With the stick at rest there is no heading, so the object keeps its facing.
  if (planar.x * planar.x + planar.z * planar.z < 1e-8f) return;
  const float target = glm::degrees(std::atan2(planar.x, planar.z));
  const Vec3 euler = object().euler_angles();
  float yaw = target;
  if (turn_speed > 0.0f) {
    const float max_turn = turn_speed * dt;
    // Wrapping picks the shorter way round: from 170 to -170 is +20, not -340.
    yaw = euler.y + std::clamp(wrap_degrees_180(target - euler.y), -max_turn, max_turn);
  }
  object().set_rotation(quat_from_euler(Vec3(euler.x, yaw, euler.z)));
}

}  // namespace engine
