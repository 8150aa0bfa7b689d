#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/world.h"

class btBroadphaseInterface;
struct btDbvtNode;
class btCollisionDispatcher;
class btCollisionObject;
class btCollisionShape;
class btConstraintSolver;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btGhostPairCallback;
class btPersistentManifold;
struct btOverlapFilterCallback;

namespace engine {
namespace physics_detail {
class ParkingWorld;
}

class CharacterController;
class Collider;
class RigidBody;
struct Mesh;
struct RaycastHit;

// What a collider asks the physics world to build, in its own object's space (before the
// object's scale).
struct ShapeDesc {
  enum class Type : uint8_t { None, Box, Sphere, Capsule, Cylinder, Mesh };
  Type type = Type::None;
  Vec3 half_extents{0.0f};  // box, cylinder
  float radius = 0.0f;      // sphere, capsule
  float height = 0.0f;      // capsule: the whole height along y, caps included
  Vec3 center{0.0f};
  const Mesh* mesh = nullptr;
  // A mesh that collides as its hull wherever it is, static and kinematic too (MeshCollider's
  // `convex`): its shape then stays the same when its body comes and goes.
  bool hull = false;
};

// The physics of one world (world.service<PhysicsWorld>()): Bullet simulates; this maps rigid
// bodies and colliders onto it, steps it once per fixed step, writes the bodies' placements back
// to their objects and reports volume and contact events.
//
// Changes to components (new ones, enabling, sizes, trigger flags) are gathered and brought into
// Bullet at the next step or query, so that building a scene costs one build per body.
//
// Events, after each step (placements already written back), volumes before contacts, pairs in
// the order the colliders joined:
// - Volumes: a pair overlaps when Bullet's manifold of it has a point of negative distance, as
//   detected at the start of the step. OnVolumeEntered and OnVolumeStay on the first step,
//   OnVolumeStay on each step after, OnVolumeExited when it ends. A side that leaves the scene
//   (deactivated, disabled, destroyed) is reported as exited at once, before it goes. A pair pairs
//   only when something in it moves: two statics never meet.
// - Contacts: OnContact once, when the pair's manifold gains its first point. relative_velocity
//   is the other side's velocity minus this side's, from before the step; normal points from the
//   other side toward this one.
// Each side tells every active, enabled component of its collider's object, and of its rigid
// body's object when that is another.
class PhysicsWorld : public Service, public Subsystem {
 public:
  static constexpr float kDefaultGravity = -9.81f;

  explicit PhysicsWorld(World& world);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  static PhysicsWorld& of(World& world) { return world.service<PhysicsWorld>(); }

  // Pairs in contact Bullet has room for when a world is made: one persistent manifold and one
  // collision algorithm each, from pools (about 1 KB a pair, all of it taken when the world is
  // made). Each pair past them costs two heap allocations mid-step. The default holds the
  // pieces of a room of broken props landing in a heap; a scene with more sets it before its
  // world is made. Read by worlds made after the call; at least 1024.
  static constexpr int kDefaultContactPoolSize = 24576;
  static void set_contact_pool_size(int pairs);
  static int contact_pool_size();

  World& world() const { return world_; }

  Vec3 gravity() const { return gravity_; }
  void set_gravity(const Vec3& gravity);

  // Iterations of the contact solver per step; may change every frame. 0 asks for the least
  // work Bullet allows, which is one iteration: with none it would apply no contact impulses at
  // all and bodies would sink through each other.
  int solver_iterations() const { return solver_iterations_; }
  void set_solver_iterations(int iterations);

  // Brings pending changes into Bullet. Steps and queries call it themselves.
  void flush();

  bool raycast(const Vec3& origin, const Vec3& direction, float max_distance, RaycastHit* out);

  // Bodies and colliders in the simulation, pending changes brought in.
  size_t body_count();
  size_t collider_count();

  btDiscreteDynamicsWorld& bullet() { return *dynamics_; }

  // --- Subsystem ------------------------------------------------------------------------------
  void physics_step(float dt) override;
  void object_activation_changed(Object& object, bool active) override;
  void end_frame() override;
  void component_destroyed(Component& component) override;

  // --- for the physics components -------------------------------------------------------------
  struct Actor;
  struct BodyState;
  struct ColliderState;
  // A component's membership follows whether it is active and enabled.
  void refresh(RigidBody& body);
  void refresh(Collider& collider);
  BodyState* built_state(RigidBody& body);
  ColliderState* built_state(Collider& collider);
  // After a body's placement was set through its API.
  void body_placed(BodyState& body, bool teleport);
  // Before a character controller moves: picks up a move of its object by code.
  void sync_character(ColliderState& state);
  // After a character controller moved its capsule.
  void character_moved(ColliderState& state);
  // The body a collider belongs to or rides on, if any.
  RigidBody* owner_of(const Collider& collider) const;
  bool is_sleeping(const RigidBody& body) const;
  // The collider a Bullet object stands for (a body's child by compound index).
  ColliderState* collider_of(const btCollisionObject* object, int child_index) const;
  // A dynamic body that Bullet reports awake after a step (through its motion state).
  void body_reported(BodyState& body);
  // Code woke a body or changed its velocity between steps.
  void body_woken(BodyState& body);
  // Takes out of Bullet's pair table, in one pass, the pairs of everything set aside or
  // destroyed since the last time (steps do it first; a character's move needs it too).
  void settle_pairs();
  // The manifold callbacks of Bullet route here.
  void manifold_started(btPersistentManifold* manifold, Actor& a, Actor& b);
  void manifold_ended(btPersistentManifold* manifold, Actor& a, Actor& b);

 private:
  // The private members by the file that defines them.

  // volume_events.h, contact_events.h: the records of the reports.
  struct VolumePair;
  struct VolumeSeen;
  struct VolumeEvent;
  struct ContactEvent;

  // membership.cpp
  BodyState& body_state(RigidBody& body);
  ColliderState& collider_state(Collider& collider);
  void mark_dirty(BodyState& b);
  void mark_dirty(ColliderState& s);
  // Marks the built colliders of `object` and of its active descendants.
  void mark_colliders_below(const Object& object);
  BodyState* find_owner(const Object& object) const;
  void free_collider_state(ColliderState& s);
  void free_body_state(BodyState& b);

  // collider_roles.cpp
  void place_collider(ColliderState& s);
  void leave_role(ColliderState& s);
  enum class ShapeChange : uint8_t { None, Resized, Created, Replaced, Failed };
  void own_shape_changed(ColliderState& s, ShapeChange change);
  void apply_material(ColliderState& s);
  void add_own_object(ColliderState& s);
  void remove_own_object(ColliderState& s);
  void place_own_object(ColliderState& s);
  void refresh_child_offset(ColliderState& s);

  // shapes.cpp
  ShapeChange ensure_shape(ColliderState& s, bool convex, const Vec3& scale);

  // bodies.cpp
  void rebuild_body(BodyState& b);
  void apply_body_settings(BodyState& b);
  void set_body_from_object(BodyState& b, bool teleport);
  void update_riders(BodyState& b);
  void wake_near(const btCollisionObject& object);
  void wake_pending();
  void remove_body_from_bullet(BodyState& b);
  void sort_bodies();
  void set_parent_body(BodyState& b, BodyState* parent);

  // sync.cpp
  void sync_bodies_before_step();
  void sync_colliders_before_step();
  void write_back_after_step();

  // volume_events.cpp, contact_events.cpp
  void report_events();
  void report_volume_events();
  void report_contact_events();
  void report_exits_now(ColliderState& s);
  void refresh_volume_points(btCollisionObject& object);
  void deliver_volume(ColliderState& self, ColliderState& other, int kind);
  void deliver_contact(ColliderState& self, ColliderState& other, const ContactEvent& e,
                       bool first);

  // physics_world.cpp: Bullet's objects, and when what was let go is freed.
  physics_detail::ParkingWorld& parking();
  // A Bullet object whose component is gone: freed now when its pairs are settled, else at
  // the next settle.
  void retire(std::unique_ptr<btCollisionObject> object, std::unique_ptr<btCollisionShape> shape,
              btDbvtNode* spare);
  struct Retired {
    std::unique_ptr<btCollisionObject> object;
    std::unique_ptr<btCollisionShape> shape;
    btDbvtNode* spare = nullptr;
  };
  std::vector<Retired> retired_objects_;

  World& world_;
  Vec3 gravity_{0.0f, kDefaultGravity, 0.0f};
  int solver_iterations_ = 10;

  std::unique_ptr<btDefaultCollisionConfiguration> configuration_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btBroadphaseInterface> broadphase_;
  std::unique_ptr<btOverlapFilterCallback> filter_;
  std::unique_ptr<btGhostPairCallback> ghost_pairs_;
  std::unique_ptr<btConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> dynamics_;
  struct MeshShapes;
  std::vector<std::unique_ptr<MeshShapes>> mesh_shapes_;
  MeshShapes& mesh_shapes(const Mesh& mesh, const Object& user);
  // Shapes replaced or let go while something may still point at them; freed at the next settle.
  std::vector<std::unique_ptr<btCollisionShape>> retired_shapes_;

  // Every component that ever joined, owned here so that Bullet never points into a component.
  std::vector<std::unique_ptr<BodyState>> body_states_;
  std::vector<std::unique_ptr<ColliderState>> collider_states_;
  // Those active and enabled now; bodies parents first.
  std::vector<BodyState*> bodies_;
  std::vector<ColliderState*> colliders_;
  bool bodies_unsorted_ = false;
  size_t bodies_in_world_ = 0;
  // Awake after the last step, by Bullet's report; woken by code since; moved toward a target
  // by code; under another body (parents first). Room for every body is made when bodies join.
  std::vector<BodyState*> awake_;
  std::vector<BodyState*> woken_;
  std::vector<BodyState*> targeted_;
  std::vector<BodyState*> nested_;
  bool nested_unsorted_ = false;
  void make_room_for_bodies();
  void forget_body(BodyState& b);
  void write_back(BodyState& b);
  std::vector<BodyState*> dirty_bodies_;
  std::vector<ColliderState*> dirty_colliders_;
  bool dirty_ = false;
  bool flushing_ = false;
  uint64_t next_serial_ = 1;
  uint64_t step_count_ = 0;
  bool stepping_ = false;

  // Bullet reports manifolds that gained their first point and lost their last one.
  std::vector<btPersistentManifold*> volume_manifolds_;   // involving a trigger
  std::vector<btPersistentManifold*> started_manifolds_;  // solid, begun during this step
  std::vector<VolumePair> overlaps_;                      // sorted by serials
  std::vector<VolumePair> overlaps_scratch_;
  std::vector<VolumeSeen> volume_seen_;
  uint64_t overlap_edits_ = 0;  // pairs taken out of overlaps_ between steps or by handlers
  std::vector<VolumeEvent> volume_events_;
  std::vector<ContactEvent> contact_events_;
  struct Scratch;
  std::unique_ptr<Scratch> scratch_;
};

}  // namespace engine
