/*
 * Gives code its handle on a simulated body. Velocities and pushes go straight into the Bullet
 * body, while settings such as mass only change a field that PhysicsWorld compares and applies
 * before a step. A call with a value first has it checked and refused with a log line, then asks
 * live_body or woken_body for the Bullet body. When that is null, placements fall back to the
 * object, velocities read as zero and pushes are dropped. state_ is shared with PhysicsWorld,
 * which reads the move targets left there.
 */
#include "engine/physics/rigid_body.h"

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/physics_internal.h"

namespace engine {

using namespace physics_detail;

// A limit belongs to the field named just before it, so the order of this chain matters. Mass must
// be strictly above zero; the drags, thresholds and times may be zero.
void RigidBody::describe(TypeBuilder<RigidBody>& t) {
  t.field("mass", &RigidBody::mass)
      .above(0)
      .field("use_gravity", &RigidBody::use_gravity)
      .field("is_kinematic", &RigidBody::is_kinematic)
      .field("drag", &RigidBody::drag)
      .at_least(0)
      .field("angular_drag", &RigidBody::angular_drag)
      .at_least(0)
      .field("sleep_threshold", &RigidBody::sleep_threshold)
      .at_least(0)
      .field("angular_sleep_threshold", &RigidBody::angular_sleep_threshold)
      .at_least(0)
      .field("sleep_time", &RigidBody::sleep_time)
      .at_least(0)
      .field("rolling_friction", &RigidBody::rolling_friction)
      .at_least(0)
      .field("continuous", &RigidBody::continuous)
      .op("wake_up", &RigidBody::op_wake_up)
      .op("stop", &RigidBody::op_stop)
      .op("set_mass", &RigidBody::set_mass);
}

// The same call as in OnDisable: refresh is not told which way the component went and has to find
// out from the component itself.
void RigidBody::OnEnable() {
  PhysicsWorld::of(world()).refresh(*this);
}

void RigidBody::OnDisable() {
  PhysicsWorld::of(world()).refresh(*this);
}

// Null when the component has no state, is not wanted in the simulation, or has no body built. The
// caller does not own the pointer.
btRigidBody* RigidBody::live_body() const {
  if (!state_ || !state_->wanted) return nullptr;
  PhysicsWorld::BodyState* b = PhysicsWorld::of(world()).built_state(const_cast<RigidBody&>(*this));
  return b ? b->body.get() : nullptr;
}

// Bullet does not move a sleeping body, so a velocity or force given to one would do nothing until
// something else woke it. Waking also restarts the count of its slow time.
btRigidBody* RigidBody::woken_body() {
  btRigidBody* b = live_body();
  if (b) {
    b->activate(true);
    // The step reads the velocity of a body only when it may be moving.
    PhysicsWorld::of(world()).body_woken(*state_);
  }
  return b;
}

bool RigidBody::check(const Vec3& v, const char* what) const {
  if (finite(v)) return true;
  log_refusal(object(), "RigidBody", std::string("refused non-finite ") + what + " " + text_of(v));
  return false;
}

bool RigidBody::check(const Quat& q, const char* what) const {
  // Compares the squared length, so a rotation shorter than about 1e-6 is refused: it has no
  // usable direction. One of length 0.5 gives 0.25 and passes.
  if (finite(q) && glm::dot(q, q) > 1e-12f) return true;
  log_refusal(object(), "RigidBody", std::string("refused rotation ") + what + " " + text_of(q));
  return false;
}

Vec3 RigidBody::velocity() const {
  const btRigidBody* b = live_body();
  return b ? to_vec(b->getLinearVelocity()) : Vec3(0.0f);
}

void RigidBody::set_velocity(const Vec3& v) {
  if (!check(v, "velocity")) return;
  // Without a live body the value is dropped, not kept for a body built later.
  if (btRigidBody* b = woken_body()) {
    b->setLinearVelocity(to_bt(v));
  }
}

Vec3 RigidBody::angular_velocity() const {
  const btRigidBody* b = live_body();
  return b ? to_vec(b->getAngularVelocity()) : Vec3(0.0f);
}

void RigidBody::set_angular_velocity(const Vec3& w) {
  if (!check(w, "angular velocity")) return;
  if (btRigidBody* b = woken_body()) {
    b->setAngularVelocity(to_bt(w));
  }
}

Vec3 RigidBody::position() const {
  const btRigidBody* b = live_body();
  return b ? to_vec(b->getWorldTransform().getOrigin()) : object().position();
}

void RigidBody::set_position(const Vec3& p) {
  if (!check(p, "position")) return;
  // The object must move first: body_placed is handed no position, only the state, so it can learn
  // the new place only from what is already stored.
  object().set_position(p);
  if (live_body()) PhysicsWorld::of(world()).body_placed(*state_, true);
}

Quat RigidBody::rotation() const {
  const btRigidBody* b = live_body();
  return b ? to_quat(b->getWorldTransform().getRotation()) : object().rotation();
}

void RigidBody::set_rotation(const Quat& q) {
  if (!check(q, "")) return;
  object().set_rotation(q);
  if (live_body()) PhysicsWorld::of(world()).body_placed(*state_, true);
}

void RigidBody::move_position(const Vec3& p) {
  if (!check(p, "position")) return;
  if (!live_body()) {
    object().set_position(p);
    return;
  }
  // Nothing moves yet. sync_bodies_before_step puts the target on the body, and the flag is
  // cleared after the step's write-back. A second call before then replaces the first, and a
  // pending rotation target is left alone.
  state_->has_target_position = true;
  state_->target_position = to_bt(p);
}

void RigidBody::move_rotation(const Quat& q) {
  if (!check(q, "")) return;
  if (!live_body()) {
    object().set_rotation(q);
    return;
  }
  state_->has_target_rotation = true;
  state_->target_rotation = to_bt(glm::normalize(q));
}

void RigidBody::add_force(const Vec3& force) {
  if (!check(force, "force")) return;
  if (btRigidBody* b = woken_body()) {
    b->applyCentralForce(to_bt(force));
  }
}

void RigidBody::add_force_at_position(const Vec3& force, const Vec3& world_point) {
  if (!check(force, "force") || !check(world_point, "force position")) return;
  if (btRigidBody* b = woken_body()) {
    // Bullet wants the offset from the centre of mass, not a world point. With the centre at (0,
    // 1, 0) and the point at (0, 2, 0) the offset is (0, 1, 0), and a force of (10, 0, 0) adds a
    // torque of (0, 0, -10).
    b->applyForce(to_bt(force), to_bt(world_point) - b->getCenterOfMassPosition());
  }
}

void RigidBody::add_torque(const Vec3& torque) {
  if (!check(torque, "torque")) return;
  if (btRigidBody* b = woken_body()) {
    b->applyTorque(to_bt(torque));
  }
}

void RigidBody::add_impulse(const Vec3& impulse) {
  if (!check(impulse, "impulse")) return;
  if (btRigidBody* b = woken_body()) {
    b->applyCentralImpulse(to_bt(impulse));
  }
}

void RigidBody::add_impulse_at_position(const Vec3& impulse, const Vec3& world_point) {
  if (!check(impulse, "impulse") || !check(world_point, "impulse position")) return;
  if (btRigidBody* b = woken_body()) {
    b->applyImpulse(to_bt(impulse), to_bt(world_point) - b->getCenterOfMassPosition());
  }
}

void RigidBody::set_mass(float m) {
  // NaN <= 0 is false, so finiteness has to be asked separately. A refusal leaves the old mass in
  // place.
  if (!finite(m) || m <= 0.0f) {
    log_refusal(object(), "RigidBody",
                "refused mass " + std::to_string(m) + " (it must be finite and above zero)");
    return;
  }
  mass = m;
}

void RigidBody::set_drag(float d) {
  if (!finite(d) || d < 0.0f) {
    log_refusal(object(), "RigidBody", "refused drag " + std::to_string(d));
    return;
  }
  drag = d;
}

void RigidBody::set_angular_drag(float d) {
  if (!finite(d) || d < 0.0f) {
    log_refusal(object(), "RigidBody", "refused angular drag " + std::to_string(d));
    return;
  }
  angular_drag = d;
}

bool RigidBody::is_sleeping() const {
  return live_body() && PhysicsWorld::of(world()).is_sleeping(*this);
}

void RigidBody::wake_up() {
  woken_body();
}

void RigidBody::op_stop() {
  // The stopped body is left awake and has to stay slow for its sleep_time again before it rests.
  // Forces already added for the next step are not cleared.
  if (btRigidBody* b = woken_body()) {
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
  }
}

}  // namespace engine
