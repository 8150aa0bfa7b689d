#pragma once

// What the physics files share and nothing outside them needs: the Bullet side of each body and
// collider, and conversions.

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletDynamicsCommon.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace engine::physics_detail {

inline btVector3 to_bt(const Vec3& v) {
  return btVector3(v.x, v.y, v.z);
}
inline btQuaternion to_bt(const Quat& q) {
  return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Vec3 to_vec(const btVector3& v) {
  return Vec3(v.x(), v.y(), v.z());
}
inline Quat to_quat(const btQuaternion& q) {
  return Quat(q.w(), q.x(), q.y(), q.z());
}

inline bool finite(float x) {
  return std::isfinite(x);
}
inline bool finite(const Vec3& v) {
  return finite(v.x) && finite(v.y) && finite(v.z);
}
inline bool finite(const Quat& q) {
  return finite(q.x) && finite(q.y) && finite(q.z) && finite(q.w);
}

std::string text_of(const Vec3& v);
std::string text_of(const Quat& q);
// "physics: <what> on 'Object': <detail>" — the one line a refused value is worth.
void log_refusal(const Object& object, const char* what, const std::string& detail);

// Takes x out of v, which holds it at most once, without keeping the order.
template <class T>
inline void swap_erase(std::vector<T*>& v, T* x) {
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == x) {
      v[i] = v.back();
      v.pop_back();
      return;
    }
  }
}

// Broadphase groups. Masks pair only what can matter: something that moves with anything, and
// triggers with what moves. Two statics, or two kinematics, never pair.
enum Group : int {
  kDynamicGroup = 1,
  kStaticGroup = 2,
  kKinematicGroup = 4,
  kCharacterGroup = 8,
  kMovingTriggerGroup = 16,
  kStaticTriggerGroup = 32,
};
inline constexpr int kAllGroups = 63;
inline constexpr int kDynamicMask = kAllGroups;
inline constexpr int kStaticMask = kDynamicGroup | kCharacterGroup | kMovingTriggerGroup;
inline constexpr int kKinematicMask =
    kDynamicGroup | kCharacterGroup | kMovingTriggerGroup | kStaticTriggerGroup;
inline constexpr int kCharacterMask = kAllGroups;
inline constexpr int kMovingTriggerMask = kAllGroups;
inline constexpr int kStaticTriggerMask =
    kDynamicGroup | kKinematicGroup | kCharacterGroup | kMovingTriggerGroup;
// What a character's sweeps stop at: everything solid.
inline constexpr int kSolidGroups =
    kDynamicGroup | kStaticGroup | kKinematicGroup | kCharacterGroup;

// A number that moves on whenever the placement of `from`, or of any parent of it below `stop`,
// is set, and when the chain of parents itself changes. Versions only grow, so for the same
// chain any change shows; a different chain gives a different mix of object addresses.
inline uint64_t chain_signature(const Object* from, const Object* stop) {
  uint64_t h = 0;
  for (const Object* o = from; o && o != stop; o = o->parent()) {
    h = h * 0x100000001B3ull + o->placement_version() +
        (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(o)) << 20);
  }
  return h;
}

// The same for an object without parents, without the loop.
inline uint64_t chain_signature_of_root(const Object& o) {
  return o.placement_version() + (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&o)) << 20);
}

// Bit for bit, so that a NaN compares equal to itself and a refused value is noticed once.
inline bool same_bits(float a, float b) {
  return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}
inline bool same(const Vec3& a, const Vec3& b) {
  return same_bits(a.x, b.x) && same_bits(a.y, b.y) && same_bits(a.z, b.z);
}
inline bool same(const ShapeDesc& a, const ShapeDesc& b) {
  return a.type == b.type && same(a.half_extents, b.half_extents) &&
         same_bits(a.radius, b.radius) && same_bits(a.height, b.height) &&
         same(a.center, b.center) && a.mesh == b.mesh;
}

// A rigid body's fields as last seen, compared bit for bit so that a refused value is
// logged once rather than every step.
struct BodySettings {
  float mass = 0.0f;
  float drag = 0.0f;
  float angular_drag = 0.0f;
  float sleep = 0.0f;
  float angular_sleep = 0.0f;
  float sleep_time = 0.0f;
  float rolling_friction = 0.0f;
  bool use_gravity = false;
  bool kinematic = false;
  bool continuous = false;
  static BodySettings of(const RigidBody& c) {
    return {c.mass,
            c.drag,
            c.angular_drag,
            c.sleep_threshold,
            c.angular_sleep_threshold,
            c.sleep_time,
            c.rolling_friction,
            c.use_gravity,
            c.is_kinematic,
            c.continuous};
  }
  bool same_as(const BodySettings& o) const {
    return same_bits(mass, o.mass) && same_bits(drag, o.drag) &&
           same_bits(angular_drag, o.angular_drag) && same_bits(sleep, o.sleep) &&
           same_bits(angular_sleep, o.angular_sleep) && same_bits(sleep_time, o.sleep_time) &&
           same_bits(rolling_friction, o.rolling_friction) && use_gravity == o.use_gravity &&
           kinematic == o.kinematic && continuous == o.continuous;
  }
};

}  // namespace engine::physics_detail

namespace engine {

// What a Bullet collision object's user pointer names.
struct PhysicsWorld::Actor {
  enum class Kind : uint8_t { Body, Static, Trigger, Character };
  PhysicsWorld* world = nullptr;
  Kind kind = Kind::Static;
};

// The step reads a few fields of every body and collider, every step: those come first, in the
// first cache lines of a state that starts on one.
struct alignas(64) PhysicsWorld::BodyState : Actor {
  // --- read every step
  RigidBody* component = nullptr;
  Object* object = nullptr;  // the component's, kept here for the per-step checks
  uint64_t chain = 0;        // placement signature of the object up to the root
  physics_detail::BodySettings seen;
  bool in_world = false;
  bool parked = false;  // out of the world, its broadphase proxy kept for when it comes back
  btDbvtNode* spare = nullptr;  // the tree node parking freed, for when it comes back
  bool has_target_position = false;
  bool has_target_rotation = false;
  bool kinematic = false;
  BodyState* parent_body = nullptr;
  int nested_children = 0;  // bodies whose parent_body this is
  // Those bodies, linked through themselves, so that a body going away lets go of its nested
  // ones without a walk over every body (a room of debris under its props tears down in a pass).
  BodyState* first_nested = nullptr;
  BodyState* prev_nested = nullptr;
  BodyState* next_nested = nullptr;
  std::unique_ptr<btRigidBody> body;
  uint64_t written_step = 0;
  static constexpr uint64_t kNoStep = UINT64_MAX;
  uint64_t reported_step = 0;  // the last step Bullet reported it awake
  uint64_t woken_step = 0;     // code woke it before step woken_step
  uint64_t pre_step = 0;    // pre_velocity is from before step pre_step
  float sleep_time = 2.0f;  // slow this long, it sleeps (engine/physics/sleeping.h)

  // --- the rest
  uint64_t serial = 0;
  bool wanted = false;  // active and enabled
  bool dirty = false;
  bool placement_refused = false;
  bool use_gravity = true;
  size_t index = 0;    // in bodies_ while wanted
  size_t storage = 0;  // in body_states_
  int depth = 0;
  // Where the lists of the awake and the woken hold it while its marks say it is there, so that
  // a body leaving takes itself out without a search. Here, not above: the settled bodies' step
  // reads the fields above it every step, and these would push them onto another cache line.
  size_t awake_slot = 0;
  size_t woken_slot = 0;

  std::unique_ptr<btCompoundShape> compound;
  std::vector<ColliderState*> children;  // solid colliders, in compound order
  std::vector<ColliderState*> riders;    // triggers that ride along

  // What Bullet was last given, to notice field changes.
  float mass = 1.0f;
  float drag = 0.0f;
  float angular_drag = 0.0f;
  float sleep = 0.8f;
  float angular_sleep = 1.0f;
  float rolling_friction = 0.0f;
  Vec3 scale{1.0f};

  // Bullet tells the motion state of every awake dynamic body at the end of each step: that is
  // the list of bodies whose placement to write back, and sleeping bodies cost nothing.
  struct Motion final : btMotionState {
    BodyState* state = nullptr;
    void getWorldTransform(btTransform& t) const override { t = state->body->getWorldTransform(); }
    void setWorldTransform(const btTransform&) override { state->world->body_reported(*state); }
  };
  Motion motion;

  btVector3 target_position{0, 0, 0};
  btQuaternion target_rotation{0, 0, 0, 1};
  btVector3 pre_velocity{0, 0, 0};
};

struct alignas(64) PhysicsWorld::ColliderState : Actor {
  enum class Role : uint8_t { None, Child, Static, Trigger, Character };

  // --- read every step
  Collider* collider = nullptr;
  Object* host = nullptr;        // the component's object
  const Object* stop = nullptr;  // where its placement signature stops: the owner's object
  CharacterController* character = nullptr;  // when the collider is one
  uint64_t chain = 0;  // placement signature up to the owner's object, or the root
  Role role = Role::None;
  bool built_trigger = false;
  bool recheck = false;  // its body moved by code: look at its scale again
  bool wanted = false;
  float built_friction = -1.0f;
  float built_bounciness = -1.0f;
  ShapeDesc built;
  BodyState* owner = nullptr;  // the body it belongs to or rides on

  // --- the rest
  uint64_t serial = 0;
  bool dirty = false;
  bool in_world = false;
  bool parked = false;  // its own object set aside, proxy kept
  btDbvtNode* spare = nullptr;
  bool built_convex = false;
  bool has_shape = false;
  bool has_refused = false;
  bool placement_refused = false;
  size_t index = 0;    // in colliders_ while wanted
  size_t storage = 0;  // in collider_states_
  int child_index = -1;

  std::unique_ptr<btCollisionObject> object;  // its own, for Static, Trigger and Character
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionShape> shape_helper;  // e.g. the hull a scaled mesh refers to

  Vec3 built_scale{1.0f};
  ShapeDesc refused;
  Vec3 refused_scale{1.0f};

  btTransform offset;           // from the owner's object (Child, riding Trigger)
  btVector3 velocity{0, 0, 0};  // a character's, from its last move
};

// Room the world's tree walks reuse, so that no walk allocates.
struct PhysicsWorld::Scratch {
  btNodeStack stack;
  std::vector<btDbvtVolume> wakes;     // where to wake what rests, before the next step
  std::vector<btRigidBody*> restless;  // bodies that waking would change
};

// Inline here: the event reports and ray casts ask it for every manifold and hit.
inline PhysicsWorld::ColliderState* PhysicsWorld::collider_of(const btCollisionObject* object,
                                                              int child_index) const {
  auto* a = static_cast<Actor*>(object->getUserPointer());
  if (!a || a->world != this) return nullptr;
  if (a->kind != Actor::Kind::Body) return static_cast<ColliderState*>(a);
  auto* b = static_cast<BodyState*>(a);
  if (b->children.empty()) return nullptr;
  if (b->compound && b->body->getCollisionShape() == b->compound.get() && child_index >= 0 &&
      static_cast<size_t>(child_index) < b->children.size()) {
    return b->children[child_index];
  }
  return b->children.front();
}

}  // namespace engine
