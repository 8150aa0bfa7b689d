#pragma once

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/physics/physics_world.h"

class btRigidBody;

namespace engine {

// A body the physics moves. Its shape is made of the colliders on its object and on its children
// (down to any child with a rigid body of its own). A dynamic body simulates in world space and
// its object follows it; a kinematic one goes where code puts it (move_position, or setting its
// object's placement) and pushes dynamic bodies out of the way.
//
// The fields may be written at any time (by content too); they take effect at the next step.
// Values that are not finite are refused with a log line and never reach the simulation.
class RigidBody : public Component {
 public:
  float mass = 1.0f;  // > 0
  bool use_gravity = true;
  bool is_kinematic = false;
  float drag = 0.0f;           // per second, >= 0
  float angular_drag = 0.05f;  // per second, >= 0
  // Below both speeds for sleep_time, with everything it touches, the body sleeps until
  // something wakes it. Bullet's own defaults.
  float sleep_threshold = 0.8f;          // metres per second, >= 0
  float angular_sleep_threshold = 1.0f;  // radians per second, >= 0
  float sleep_time = 2.0f;               // seconds, >= 0
  // How hard what it lies on resists its rolling and spinning in place, as a length (Bullet's
  // rolling friction: at most the contact's normal force times this times the other side's
  // friction). 0: it rolls freely, as a ball on ice would.
  float rolling_friction = 0.0f;  // metres, >= 0
  // Swept between steps once it moves more than about half its size in one, so that a fast
  // body (a shot) cannot pass through a thin one without touching it.
  bool continuous = false;

  static void describe(TypeBuilder<RigidBody>& t);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 public:
  Vec3 velocity() const;
  void set_velocity(const Vec3& v);
  Vec3 angular_velocity() const;  // radians per second
  void set_angular_velocity(const Vec3& w);

  // World placement. set_position and set_rotation teleport (no sweep, no push, velocity kept).
  Vec3 position() const;
  void set_position(const Vec3& p);
  Quat rotation() const;
  void set_rotation(const Quat& q);
  // Where a kinematic body is to be after the next step: it moves there with the velocity that
  // takes, pushing what is in the way. A dynamic body is teleported there at the next step.
  void move_position(const Vec3& p);
  void move_rotation(const Quat& q);

  // A force (newtons) through the centre of mass for the next step; an impulse (newton seconds)
  // changes the velocity at once.
  void add_force(const Vec3& force);
  void add_force_at_position(const Vec3& force, const Vec3& world_point);
  void add_torque(const Vec3& torque);
  void add_impulse(const Vec3& impulse);
  void add_impulse_at_position(const Vec3& impulse, const Vec3& world_point);

  void set_mass(float m);
  void set_drag(float d);
  void set_angular_drag(float d);
  void set_use_gravity(bool on) { use_gravity = on; }
  void set_kinematic(bool on) { is_kinematic = on; }

  bool is_sleeping() const;
  void wake_up();

  // Operations for content and scripts.
  void op_wake_up() { wake_up(); }
  void op_stop();  // velocity and spin to zero

 private:
  friend class PhysicsWorld;
  // The Bullet body when the component is in the simulation, after pending changes were built.
  btRigidBody* live_body() const;
  btRigidBody* woken_body();
  bool check(const Vec3& v, const char* what) const;
  bool check(const Quat& q, const char* what) const;

  PhysicsWorld::BodyState* state_ = nullptr;
};

}  // namespace engine
