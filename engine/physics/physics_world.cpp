#include "engine/physics/physics_world.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/physics/broadphase.h"
#include "engine/physics/bullet_allocator.h"
#include "engine/physics/bullet_hooks.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/hull_shapes.h"
#include "engine/physics/parking.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/raycast.h"
#include "engine/physics/rigid_body.h"

namespace engine {

using namespace physics_detail;
using Role = PhysicsWorld::ColliderState::Role;
using Kind = PhysicsWorld::Actor::Kind;

// --- shared helpers ----------------------------------------------------------------------------

namespace physics_detail {

std::string text_of(const Vec3& v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%g, %g, %g)", v.x, v.y, v.z);
  return buf;
}

std::string text_of(const Quat& q) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "(w %g, x %g, y %g, z %g)", q.w, q.x, q.y, q.z);
  return buf;
}

void log_refusal(const Object& object, const char* what, const std::string& detail) {
  log_line(std::string("physics: ") + what + " on '" + object.name() + "': " + detail);
}

}  // namespace physics_detail

namespace {

constexpr float kMinExtent = 1e-3f;  // Bullet's convex algorithms fail on flat shapes

bool is_dynamic(const PhysicsWorld::Actor& a) {
  return a.kind == Kind::Body && !static_cast<const PhysicsWorld::BodyState&>(a).kinematic;
}

// Keeps a body's own parts (its triggers, its compound) from pairing with each other.
struct OwnerFilter : btOverlapFilterCallback {
  static const void* owner_key(const btBroadphaseProxy* p) {
    auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
    auto* a = static_cast<const PhysicsWorld::Actor*>(o->getUserPointer());
    if (!a) return nullptr;
    if (a->kind == Kind::Body) return static_cast<const PhysicsWorld::BodyState*>(a);
    return static_cast<const PhysicsWorld::ColliderState*>(a)->owner;
  }
  static const PhysicsWorld::Actor* actor_of(const btBroadphaseProxy* p) {
    auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
    return static_cast<const PhysicsWorld::Actor*>(o->getUserPointer());
  }
  static const Object* host_of(const PhysicsWorld::Actor& a) {
    if (a.kind == Kind::Body) return static_cast<const PhysicsWorld::BodyState&>(a).object;
    return static_cast<const PhysicsWorld::ColliderState&>(a).host;
  }
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask)) {
      return false;
    }
    // A character and what rides on its own object (its solid box, the trigger it sees with)
    // never meet: the capsule stands inside them, and Bullet would work out that overlap anew
    // at every step.
    const PhysicsWorld::Actor* a0 = actor_of(p0);
    const PhysicsWorld::Actor* a1 = actor_of(p1);
    if (a0 && a1 && (a0->kind == Kind::Character || a1->kind == Kind::Character) &&
        host_of(*a0) == host_of(*a1)) {
      return false;
    }
    const void* k0 = owner_key(p0);
    return k0 == nullptr || k0 != owner_key(p1);
  }
};

void resize_convex(btConvexInternalShape& shape, const btVector3& half) {
  // Box and cylinder keep their outer size when the margin changes, so set the margin first.
  shape.setSafeMargin(half);
  const btScalar m = shape.getMargin();
  shape.setImplicitShapeDimensions(half - btVector3(m, m, m));
}

// The deepest point of a manifold, or null when it has none.
const btManifoldPoint* deepest(const btPersistentManifold& m) {
  const btManifoldPoint* best = nullptr;
  for (int i = 0; i < m.getNumContacts(); ++i) {
    const btManifoldPoint& p = m.getContactPoint(i);
    if (!best || p.getDistance() < best->getDistance()) best = &p;
  }
  return best;
}

// The first point of a manifold at which the two overlap, or null. Touching is not
// overlapping: a volume counts what is inside it. The points of one manifold all name the same
// parts of the two objects (a compound's children meet through manifolds of their own).
const btManifoldPoint* first_inside(const btPersistentManifold& m) {
  for (int i = 0; i < m.getNumContacts(); ++i) {
    const btManifoldPoint& p = m.getContactPoint(i);
    if (p.getDistance() < 0.0f) return &p;
  }
  return nullptr;
}

template <class T>
void swap_erase(std::vector<T*>& v, T* x) {
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == x) {
      v[i] = v.back();
      v.pop_back();
      return;
    }
  }
}

}  // namespace

// --- private records ---------------------------------------------------------------------------

// The serials are copied in so that sorting and merging never reach into the states.
struct PhysicsWorld::VolumePair {
  uint64_t serial_a;
  uint64_t serial_b;
  ColliderState* a;  // lower serial first
  ColliderState* b;
  bool told;  // OnVolumeEntered went out, so an exit is owed
};

struct PhysicsWorld::VolumeSeen {
  uint64_t serial_a;
  uint64_t serial_b;
  ColliderState* a;  // null when the manifold has no point inside
  ColliderState* b;
  btPersistentManifold* manifold;
};

struct PhysicsWorld::VolumeEvent {
  enum Kind { Entered, Stay, Exited };
  ColliderState* a;
  ColliderState* b;
  Kind kind;
  size_t index;  // in overlaps_, for Entered and Stay
};

struct PhysicsWorld::ContactEvent {
  ColliderState* a;
  ColliderState* b;
  btVector3 point;
  btVector3 normal;  // from b toward a
  btVector3 velocity_a;
  btVector3 velocity_b;
  float depth;  // the point's distance: below zero when they overlap
};

struct PhysicsWorld::MeshShapes {
  const Mesh* mesh = nullptr;
  bool valid = false;
  std::unique_ptr<btTriangleIndexVertexArray> arrays;
  std::unique_ptr<btBvhTriangleMeshShape> triangles;
  CollisionHull hull;  // on a body that moves
};

struct PhysicsWorld::Scratch {
  btNodeStack stack;
};

namespace {
bool pair_less(const PhysicsWorld::ColliderState* a1, const PhysicsWorld::ColliderState* b1,
               const PhysicsWorld::ColliderState* a2, const PhysicsWorld::ColliderState* b2) {
  return a1->serial != a2->serial ? a1->serial < a2->serial : b1->serial < b2->serial;
}
}  // namespace

// --- lifetime ----------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(World& world) : world_(world), scratch_(std::make_unique<Scratch>()) {
  physics_detail::BulletHeap::install();
  const physics_detail::LayerAllocations layer;
  // Room for thousands of bodies in contact before Bullet falls back to the heap mid-step.
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = contact_pool_size();
  info.m_defaultMaxCollisionAlgorithmPoolSize = contact_pool_size();
  configuration_ = std::make_unique<btDefaultCollisionConfiguration>(info);
  dispatcher_ = std::make_unique<btCollisionDispatcher>(configuration_.get());
  // Triggers riding bodies and characters meet statics as "static" pairs on purpose; do not
  // let Bullet print a warning about it.
  dispatcher_->setDispatcherFlags(dispatcher_->getDispatcherFlags() |
                                  btCollisionDispatcher::CD_STATIC_STATIC_REPORTED);
  broadphase_ = std::make_unique<LayerBroadphase>();
  filter_ = std::make_unique<OwnerFilter>();
  broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(filter_.get());
  ghost_pairs_ = std::make_unique<btGhostPairCallback>();
  broadphase_->getOverlappingPairCache()->setInternalGhostPairCallback(ghost_pairs_.get());
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  // What a busy step collects, made now rather than while playing.
  volume_manifolds_.reserve(1024);
  started_manifolds_.reserve(2048);
  contact_events_.reserve(2048);
  overlaps_.reserve(1024);
  overlaps_scratch_.reserve(1024);
  volume_seen_.reserve(1024);
  volume_events_.reserve(1024);
  dynamics_ = std::make_unique<ParkingWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                             configuration_.get());
  dynamics_->setGravity(to_bt(gravity_));
  // Statics are placed by us, and we update their bounds when we move them.
  dynamics_->setForceUpdateAllAabbs(false);
  dynamics_->getSolverInfo().m_numIterations = solver_iterations_;

  attach_bullet_hooks(*this);

  world_.add_subsystem(this);
}

PhysicsWorld::~PhysicsWorld() {
  const physics_detail::LayerAllocations layer;
  world_.remove_subsystem(this);
  // Components may be gone already (the world tears down without callbacks): touch only ours.
  // Everything is set aside first, so that the pair table is walked once and not per object.
  for (auto& s : collider_states_) {
    if (s->in_world) {
      s->spare = parking().park(*s->object);
      s->parked = true;
    }
    s->in_world = false;
  }
  for (auto& b : body_states_) {
    if (b->in_world) {
      b->spare = parking().park(*b->body);
      b->parked = true;
    }
    b->in_world = false;
  }
  settle_pairs();
  for (auto& s : collider_states_) {
    if (s->parked) parking().forget(*s->object, s->spare);
  }
  for (auto& b : body_states_) {
    if (b->parked) parking().forget(*b->body, b->spare);
  }
  body_states_.clear();
  collider_states_.clear();
  detach_bullet_hooks(*this);
}

physics_detail::ParkingWorld& PhysicsWorld::parking() {
  return static_cast<physics_detail::ParkingWorld&>(*dynamics_);
}

void PhysicsWorld::settle_pairs() {
  const physics_detail::LayerAllocations layer;
  parking().settle_pairs();
  // What was destroyed while its pairs were still listed goes now.
  for (Retired& r : retired_objects_) parking().forget(*r.object, r.spare);
  retired_objects_.clear();
  retired_shapes_.clear();
}

void PhysicsWorld::end_frame() {
  // A frame that destroyed or set aside bodies without stepping (a scene load, a paused game)
  // lets their pairs and memory go here.
  settle_pairs();
}

void PhysicsWorld::retire(std::unique_ptr<btCollisionObject> object,
                          std::unique_ptr<btCollisionShape> shape, btDbvtNode* spare) {
  if (parking().pairs_settled(*object)) {
    parking().forget(*object, spare);
    if (shape) retired_shapes_.push_back(std::move(shape));
    return;
  }
  // Its pairs go at the next settle, which Bullet's callbacks report to no one: the lists of
  // manifolds must not keep any of them.
  object->setUserPointer(nullptr);
  const btCollisionObject* o = object.get();
  auto touches = [o](const btPersistentManifold* m) {
    return m->getBody0() == o || m->getBody1() == o;
  };
  std::erase_if(volume_manifolds_, touches);
  std::erase_if(started_manifolds_, touches);
  retired_objects_.push_back({std::move(object), std::move(shape), spare});
}

namespace {
std::atomic<int> g_contact_pool_size{PhysicsWorld::kDefaultContactPoolSize};
}  // namespace

void PhysicsWorld::set_contact_pool_size(int pairs) {
  g_contact_pool_size.store(std::max(1024, pairs), std::memory_order_relaxed);
}

int PhysicsWorld::contact_pool_size() {
  return g_contact_pool_size.load(std::memory_order_relaxed);
}

void PhysicsWorld::set_gravity(const Vec3& gravity) {
  if (!finite(gravity)) {
    log_line("physics: refused non-finite gravity " + text_of(gravity));
    return;
  }
  gravity_ = gravity;
  dynamics_->setGravity(to_bt(gravity));
  for (BodyState* b : bodies_) {
    if (b->in_world && !b->kinematic && b->use_gravity) b->body->activate(true);
  }
}

void PhysicsWorld::set_solver_iterations(int iterations) {
  solver_iterations_ = std::max(0, iterations);
  // Bullet's sequential impulse solver does no contact work at all with zero iterations, so
  // the least it can be asked for is one.
  dynamics_->getSolverInfo().m_numIterations = std::max(1, iterations);
}

size_t PhysicsWorld::body_count() {
  flush();
  size_t n = 0;
  for (const BodyState* b : bodies_) n += b->in_world ? 1 : 0;
  return n;
}

size_t PhysicsWorld::collider_count() {
  flush();
  size_t n = 0;
  for (const ColliderState* s : colliders_) n += s->role != Role::None ? 1 : 0;
  return n;
}

// --- membership --------------------------------------------------------------------------------

PhysicsWorld::BodyState& PhysicsWorld::body_state(RigidBody& body) {
  if (!body.state_) {
    auto b = std::make_unique<BodyState>();
    b->world = this;
    b->kind = Kind::Body;
    b->component = &body;
    b->object = &body.object();
    b->motion.state = b.get();
    b->serial = next_serial_++;
    b->storage = body_states_.size();
    body.state_ = b.get();
    body_states_.push_back(std::move(b));
    make_room_for_bodies();
  }
  return *body.state_;
}

PhysicsWorld::ColliderState& PhysicsWorld::collider_state(Collider& collider) {
  if (!collider.state_) {
    auto s = std::make_unique<ColliderState>();
    s->world = this;
    s->collider = &collider;
    s->host = &collider.object();
    s->character = dynamic_cast<CharacterController*>(&collider);
    s->serial = next_serial_++;
    s->storage = collider_states_.size();
    s->offset.setIdentity();
    collider.state_ = s.get();
    collider_states_.push_back(std::move(s));
    make_room_for_bodies();
  }
  return *collider.state_;
}

void PhysicsWorld::mark_dirty(BodyState& b) {
  dirty_ = true;
  if (b.dirty) return;
  b.dirty = true;
  dirty_bodies_.push_back(&b);
}

void PhysicsWorld::mark_dirty(ColliderState& s) {
  dirty_ = true;
  if (s.dirty) return;
  s.dirty = true;
  dirty_colliders_.push_back(&s);
}

void PhysicsWorld::refresh(RigidBody& body) {
  BodyState& b = body_state(body);
  const bool want = body.is_active_and_enabled();
  if (want == b.wanted) return;
  b.wanted = want;
  if (want) {
    b.index = bodies_.size();
    bodies_.push_back(&b);
    bodies_unsorted_ = true;
    // Colliders below may have been static or part of a body further up until now.
    collider_scratch_.clear();
    body.object().get_components_in_children<Collider>(collider_scratch_);
    for (Collider* c : collider_scratch_) {
      if (c->state_ && c->state_->wanted) mark_dirty(*c->state_);
    }
    collider_scratch_.clear();
  } else {
    bodies_[b.index] = bodies_.back();
    bodies_[b.index]->index = b.index;
    bodies_.pop_back();
    for (ColliderState* s : b.children) mark_dirty(*s);
    for (ColliderState* s : b.riders) mark_dirty(*s);
  }
  mark_dirty(b);
}

void PhysicsWorld::refresh(Collider& collider) {
  ColliderState& s = collider_state(collider);
  const bool want = collider.is_active_and_enabled();
  if (want == s.wanted) return;
  s.wanted = want;
  if (want) {
    s.index = colliders_.size();
    colliders_.push_back(&s);
  } else {
    colliders_[s.index] = colliders_.back();
    colliders_[s.index]->index = s.index;
    colliders_.pop_back();
    // The other side hears now, while this collider still exists to be named.
    report_exits_now(s);
  }
  mark_dirty(s);
}

void PhysicsWorld::object_activation_changed(Object& object, bool /*active*/) {
  // OnEnable and OnDisable of the components have done this already, unless a subclass left
  // them out; refreshing twice costs nothing.
  for (size_t i = 0; i < object.components().size(); ++i) {
    Component* c = object.components()[i].get();
    if (auto* col = as_collider(*c)) {
      refresh(*col);
    } else if (auto* rb = as_rigid_body(*c)) {
      refresh(*rb);
    }
  }
}

void PhysicsWorld::component_destroyed(Component& component) {
  const physics_detail::LayerAllocations layer;
  if (auto* col = as_collider(component)) {
    if (!col->state_) return;
    ColliderState& s = *col->state_;
    if (s.wanted) {
      colliders_[s.index] = colliders_.back();
      colliders_[s.index]->index = s.index;
      colliders_.pop_back();
      s.wanted = false;
    }
    report_exits_now(s);
    mark_dirty(s);
    flush();
    free_collider_state(s);
    col->state_ = nullptr;
  } else if (auto* rb = as_rigid_body(component)) {
    if (!rb->state_) return;
    BodyState& b = *rb->state_;
    if (b.wanted) {
      bodies_[b.index] = bodies_.back();
      bodies_[b.index]->index = b.index;
      bodies_.pop_back();
      b.wanted = false;
      for (ColliderState* s : b.children) mark_dirty(*s);
      for (ColliderState* s : b.riders) mark_dirty(*s);
    }
    mark_dirty(b);
    flush();
    free_body_state(b);
    rb->state_ = nullptr;
  }
}

void PhysicsWorld::free_collider_state(ColliderState& s) {
  if (s.parked) retire(std::move(s.object), nullptr, s.spare);
  s.parked = false;
  // A body's compound, or a pair's algorithm, may still name the shapes until the next settle.
  if (s.shape) retired_shapes_.push_back(std::move(s.shape));
  if (s.shape_helper) retired_shapes_.push_back(std::move(s.shape_helper));
  const size_t i = s.storage;
  if (i != collider_states_.size() - 1) {
    std::swap(collider_states_[i], collider_states_.back());
    collider_states_[i]->storage = i;
  }
  collider_states_.pop_back();
}

void PhysicsWorld::free_body_state(BodyState& b) {
  forget_body(b);
  // Gone for good: its proxy goes with it.
  if (b.parked) retire(std::move(b.body), std::move(b.compound), b.spare);
  b.parked = false;
  set_parent_body(b, nullptr);
  for (size_t k = 0; b.nested_children > 0 && k < body_states_.size(); ++k) {
    if (body_states_[k]->parent_body == &b) set_parent_body(*body_states_[k], nullptr);
  }
  const size_t i = b.storage;
  if (i != body_states_.size() - 1) {
    std::swap(body_states_[i], body_states_.back());
    body_states_[i]->storage = i;
  }
  body_states_.pop_back();
}

PhysicsWorld::BodyState* PhysicsWorld::built_state(RigidBody& body) {
  if (!body.state_ || !body.state_->wanted) return nullptr;
  flush();
  return body.state_->in_world ? body.state_ : nullptr;
}

PhysicsWorld::ColliderState* PhysicsWorld::built_state(Collider& collider) {
  if (!collider.state_ || !collider.state_->wanted) return nullptr;
  flush();
  return collider.state_->role != Role::None ? collider.state_ : nullptr;
}

RigidBody* PhysicsWorld::owner_of(const Collider& collider) const {
  const ColliderState* s = collider.state_;
  if (!s) return nullptr;
  if (s->dirty) const_cast<PhysicsWorld*>(this)->flush();
  return s->owner ? s->owner->component : nullptr;
}

bool PhysicsWorld::is_sleeping(const RigidBody& body) const {
  const BodyState* b = body.state_;
  return b && b->in_world && !b->kinematic && !b->body->isActive();
}

PhysicsWorld::BodyState* PhysicsWorld::find_owner(const Object& object) const {
  for (const Object* o = &object; o; o = o->parent()) {
    for (const auto& c : o->components()) {
      const RigidBody* rb = as_rigid_body(*c);
      if (rb && rb->state_ && rb->state_->wanted) return rb->state_;
    }
  }
  return nullptr;
}

// --- building ----------------------------------------------------------------------------------

void PhysicsWorld::flush() {
  if (flushing_) return;
  const physics_detail::LayerAllocations layer;
  flushing_ = true;
  while (dirty_) {
    dirty_ = false;
    // Colliders first: placing them tells which bodies need their shape built again.
    for (size_t i = 0; i < dirty_colliders_.size(); ++i) {
      ColliderState* s = dirty_colliders_[i];
      s->dirty = false;
      place_collider(*s);
    }
    dirty_colliders_.clear();
    for (size_t i = 0; i < dirty_bodies_.size(); ++i) {
      BodyState* b = dirty_bodies_[i];
      b->dirty = false;
      if (b->wanted) {
        rebuild_body(*b);
      } else {
        remove_body_from_bullet(*b);
      }
    }
    dirty_bodies_.clear();
  }
  flushing_ = false;
}

void PhysicsWorld::sort_bodies() {
  bodies_unsorted_ = false;
  // Parents before children, so that a child body is written back after the parent moved it.
  std::sort(bodies_.begin(), bodies_.end(), [](const BodyState* x, const BodyState* y) {
    return x->depth != y->depth ? x->depth < y->depth : x->serial < y->serial;
  });
  for (size_t i = 0; i < bodies_.size(); ++i) bodies_[i]->index = i;
}

void PhysicsWorld::place_collider(ColliderState& s) {
  Role role = Role::None;
  BodyState* owner = nullptr;
  if (s.wanted) {
    if (s.character) {
      role = Role::Character;
    } else {
      owner = find_owner(s.collider->object());
      role = s.collider->is_trigger ? Role::Trigger : (owner ? Role::Child : Role::Static);
    }
  }
  s.built_trigger = s.collider->is_trigger;
  // Bullet cannot collide two triangle meshes, nor simulate one: on a dynamic body, or on a
  // trigger that moves, a mesh collides as its hull.
  const bool convex = owner && (role == Role::Trigger || !owner->component->is_kinematic);
  ShapeChange change = ShapeChange::None;
  if (role != Role::None) {
    const Vec3 scale = s.character ? Vec3(1.0f) : s.collider->object().lossy_scale();
    change = ensure_shape(s, convex, scale);
    if (change == ShapeChange::Failed) role = Role::None;
  }
  s.stop = owner ? owner->object : nullptr;
  s.chain = chain_signature(s.host, s.stop);
  if (role == s.role && owner == s.owner) {
    // Same place; what changed is its shape or placement.
    if (role == Role::Child) {
      if (change != ShapeChange::None && owner->in_world) refresh_volume_points(*owner->body);
      refresh_child_offset(s);
      mark_dirty(*owner);
    } else if (role != Role::None) {
      own_shape_changed(s, change);
      if (role == Role::Trigger && owner) refresh_child_offset(s);
      place_own_object(s);
    }
    return;
  }
  leave_role(s);
  s.role = role;
  s.owner = owner;
  switch (role) {
    case Role::None:
      break;
    case Role::Child:
      refresh_child_offset(s);
      owner->children.push_back(&s);
      mark_dirty(*owner);
      break;
    case Role::Trigger:
      if (owner) {
        refresh_child_offset(s);
        owner->riders.push_back(&s);
      }
      add_own_object(s);
      break;
    case Role::Static:
    case Role::Character:
      add_own_object(s);
      break;
  }
  apply_material(s);
}

void PhysicsWorld::own_shape_changed(ColliderState& s, ShapeChange change) {
  if (change != ShapeChange::Resized && change != ShapeChange::Replaced) return;
  if (s.in_world) refresh_volume_points(*s.object);
  if (change == ShapeChange::Replaced) {
    s.object->setCollisionShape(s.shape.get());
    if (s.in_world) parking().clean_later(s.object->getBroadphaseHandle());
  }
}

void PhysicsWorld::refresh_volume_points(btCollisionObject& object) {
  // The points Bullet keeps in a manifold were found on the old shape and stay until the
  // objects move, so a trigger that shrank around a resting body would never report the exit.
  // Drop them for the next step to find afresh, and wake the bodies concerned: Bullet skips a
  // pair in which nothing is awake. Solid contacts keep theirs, so that a collider that grows
  // back to size over many steps is not reported as touching anew at each one.
  for (size_t i = volume_manifolds_.size(); i-- > 0;) {
    if (i >= volume_manifolds_.size()) continue;
    btPersistentManifold* m = volume_manifolds_[i];
    if (m->getBody0() != &object && m->getBody1() != &object) continue;
    for (const btCollisionObject* o : {m->getBody0(), m->getBody1()}) {
      auto* rb = btRigidBody::upcast(const_cast<btCollisionObject*>(o));
      if (rb && !rb->isStaticOrKinematicObject()) rb->activate(true);
    }
    // Its end is reported to manifold_ended, which takes it out of the list.
    m->clearManifold();
  }
}

void PhysicsWorld::leave_role(ColliderState& s) {
  switch (s.role) {
    case Role::None:
      break;
    case Role::Child:
      std::erase(s.owner->children, &s);
      mark_dirty(*s.owner);
      break;
    case Role::Trigger:
      if (s.owner) std::erase(s.owner->riders, &s);
      remove_own_object(s);
      break;
    case Role::Static:
    case Role::Character:
      remove_own_object(s);
      break;
  }
  s.role = Role::None;
  s.owner = nullptr;
  s.child_index = -1;
}

PhysicsWorld::MeshShapes& PhysicsWorld::mesh_shapes(const Mesh& mesh, const Object& user) {
  for (auto& m : mesh_shapes_) {
    if (m->mesh == &mesh) return *m;
  }
  auto m = std::make_unique<MeshShapes>();
  m->mesh = &mesh;
  std::string fault;
  if (mesh.vertices.empty() || mesh.indices.empty()) {
    fault = "has no triangles";
  } else if (mesh.indices.size() % 3 != 0) {
    fault = "has an index count that is not a multiple of 3";
  } else {
    for (uint32_t i : mesh.indices) {
      if (i >= mesh.vertices.size()) {
        fault = "has an index past its " + std::to_string(mesh.vertices.size()) + " vertices";
        break;
      }
    }
    for (const Vec3& v : mesh.vertices) {
      if (fault.empty() && !finite(v)) fault = "has a non-finite vertex " + text_of(v);
    }
  }
  if (!fault.empty()) {
    log_refusal(user, "MeshCollider", "mesh '" + mesh.name + "' " + fault);
  } else {
    // Bullet only reads the arrays; the asset outlives every world.
    m->arrays = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(mesh.indices.size() / 3),
        reinterpret_cast<int*>(const_cast<uint32_t*>(mesh.indices.data())), 3 * sizeof(uint32_t),
        static_cast<int>(mesh.vertices.size()),
        reinterpret_cast<btScalar*>(const_cast<Vec3*>(mesh.vertices.data())), sizeof(Vec3));
    m->triangles = std::make_unique<btBvhTriangleMeshShape>(m->arrays.get(), true);
    build_collision_hull(mesh.vertices.data(), mesh.vertices.size(), m->hull);
    m->valid = true;
  }
  mesh_shapes_.push_back(std::move(m));
  return *mesh_shapes_.back();
}

PhysicsWorld::ShapeChange PhysicsWorld::ensure_shape(ColliderState& s, bool convex,
                                                     const Vec3& scale) {
  ShapeDesc d;
  s.collider->describe_shape(d);
  convex = convex || d.hull;
  if (s.shape && same(d, s.built) && same(scale, s.built_scale) && convex == s.built_convex) {
    return ShapeChange::None;
  }
  const Object& o = s.collider->object();
  const char* type = s.collider->type_name().data();
  auto refuse = [&](const std::string& why) {
    if (!s.has_refused || !same(d, s.refused) || !same(scale, s.refused_scale)) {
      log_refusal(o, type, why);
      s.refused = d;
      s.refused_scale = scale;
      s.has_refused = true;
    }
    return s.shape ? ShapeChange::None : ShapeChange::Failed;
  };
  if (d.type == ShapeDesc::Type::None) {
    return s.shape ? ShapeChange::None : ShapeChange::Failed;
  }
  if (!finite(d.half_extents) || !finite(d.radius) || !finite(d.height) || !finite(d.center)) {
    return refuse("refused a non-finite size (half extents " + text_of(d.half_extents) +
                  ", radius " + std::to_string(d.radius) + ", height " + std::to_string(d.height) +
                  ", center " + text_of(d.center) + ")");
  }
  if (!finite(scale)) return refuse("refused a non-finite scale " + text_of(scale));
  const Vec3 as = glm::abs(scale);
  const float max_scale = std::max(as.x, std::max(as.y, as.z));
  std::unique_ptr<btCollisionShape> fresh;
  btCollisionShape* current = s.shape.get();
  ShapeChange change = ShapeChange::Resized;
  switch (d.type) {
    case ShapeDesc::Type::None:
      break;
    case ShapeDesc::Type::Box:
    case ShapeDesc::Type::Cylinder: {
      const Vec3 h = glm::max(glm::abs(d.half_extents) * as, Vec3(kMinExtent));
      const int want =
          d.type == ShapeDesc::Type::Box ? BOX_SHAPE_PROXYTYPE : CYLINDER_SHAPE_PROXYTYPE;
      if (!current || current->getShapeType() != want) {
        if (want == BOX_SHAPE_PROXYTYPE) {
          fresh = std::make_unique<btBoxShape>(to_bt(h));
        } else {
          fresh = std::make_unique<btCylinderShape>(to_bt(h));
        }
        current = fresh.get();
      }
      resize_convex(*static_cast<btConvexInternalShape*>(current), to_bt(h));
      break;
    }
    case ShapeDesc::Type::Sphere: {
      const float r = std::max(std::abs(d.radius) * max_scale, kMinExtent);
      if (!current || current->getShapeType() != SPHERE_SHAPE_PROXYTYPE) {
        fresh = std::make_unique<btSphereShape>(r);
        current = fresh.get();
      }
      static_cast<btSphereShape*>(current)->setUnscaledRadius(r);
      break;
    }
    case ShapeDesc::Type::Capsule: {
      const float r = std::max(std::abs(d.radius) * std::max(as.x, as.z), kMinExtent);
      const float h = std::max(std::abs(d.height) * as.y, 2.0f * r);
      // A capsule's margin is its radius and cannot be set: make a new one.
      fresh = std::make_unique<btCapsuleShape>(r, std::max(h - 2.0f * r, kMinExtent));
      current = fresh.get();
      break;
    }
    case ShapeDesc::Type::Mesh: {
      MeshShapes& m = mesh_shapes(*d.mesh, o);
      if (!m.valid) {
        s.refused = d;
        s.refused_scale = scale;
        s.has_refused = true;
        return s.shape ? ShapeChange::None : ShapeChange::Failed;
      }
      if (convex) {
        if (m.hull.points.size() == 0) return s.shape ? ShapeChange::None : ShapeChange::Failed;
        fresh =
            std::make_unique<HullShape>(m.hull, to_bt(glm::max(as, Vec3(kMinExtent))), kMinExtent);
      } else {
        fresh = std::make_unique<btScaledBvhTriangleMeshShape>(
            m.triangles.get(), to_bt(glm::max(as, Vec3(kMinExtent))));
      }
      current = fresh.get();
      break;
    }
  }
  if (fresh) {
    change = s.shape ? ShapeChange::Replaced : ShapeChange::Created;
    // Whatever still refers to the old shape lets go of it before the next step.
    if (s.shape) retired_shapes_.push_back(std::move(s.shape));
    s.shape = std::move(fresh);
    s.shape->setUserPointer(&s);
  }
  s.built = d;
  s.built_scale = scale;
  s.built_convex = convex;
  s.has_refused = false;
  return change;
}

void PhysicsWorld::refresh_child_offset(ColliderState& s) {
  const Object& o = s.collider->object();
  const Object& body_object = s.owner->component->object();
  if (&o == &body_object) {
    s.offset = btTransform(btQuaternion::getIdentity(), to_bt(s.built.center * s.built_scale));
    return;
  }
  const Quat inv = glm::inverse(body_object.rotation());
  const Vec3 p = inv * (o.transform_point(s.built.center) - body_object.position());
  const Quat q = inv * o.rotation();
  if (!finite(p) || !finite(q)) {
    if (!s.placement_refused) log_refusal(o, "Collider", "refused a non-finite placement");
    s.placement_refused = true;
    return;
  }
  s.placement_refused = false;
  s.offset = btTransform(to_bt(q), to_bt(p));
}

void PhysicsWorld::add_own_object(ColliderState& s) {
  if (!s.object) {
    if (s.role == Role::Character) {
      s.object = std::make_unique<btGhostObject>();
    } else {
      s.object = std::make_unique<btCollisionObject>();
    }
  }
  btCollisionObject& obj = *s.object;
  obj.setUserPointer(&s);
  mark_as_layer_object(obj);
  obj.setCollisionShape(s.shape.get());
  int group = kStaticGroup;
  int mask = kStaticMask;
  switch (s.role) {
    case Role::Static:
      s.kind = Kind::Static;
      obj.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
      obj.forceActivationState(ISLAND_SLEEPING);
      break;
    case Role::Trigger:
      s.kind = Kind::Trigger;
      if (s.owner) {
        obj.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                              btCollisionObject::CF_NO_CONTACT_RESPONSE);
        obj.forceActivationState(DISABLE_DEACTIVATION);
        group = kMovingTriggerGroup;
        mask = kMovingTriggerMask;
      } else {
        obj.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                              btCollisionObject::CF_NO_CONTACT_RESPONSE);
        obj.forceActivationState(ISLAND_SLEEPING);
        group = kStaticTriggerGroup;
        mask = kStaticTriggerMask;
      }
      break;
    case Role::Character:
      s.kind = Kind::Character;
      // Kinematic to Bullet: dynamic bodies meet it as an immovable wall.
      obj.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                            btCollisionObject::CF_CHARACTER_OBJECT);
      obj.forceActivationState(DISABLE_DEACTIVATION);
      group = kCharacterGroup;
      mask = kCharacterMask;
      break;
    default:
      return;
  }
  place_own_object(s);
  if (s.parked) {
    parking().unpark(obj, s.spare, group, mask, scratch_->stack);
    s.spare = nullptr;
    s.parked = false;
  } else {
    dynamics_->addCollisionObject(&obj, group, mask);
  }
  s.in_world = true;
  dynamics_->updateSingleAabb(&obj);
  if (s.role == Role::Static) wake_near(obj);
}

void PhysicsWorld::remove_own_object(ColliderState& s) {
  if (!s.in_world) return;
  if (s.role == Role::Static) wake_near(*s.object);
  s.spare = parking().park(*s.object);
  s.parked = true;
  s.in_world = false;
}

void PhysicsWorld::place_own_object(ColliderState& s) {
  btCollisionObject& obj = *s.object;
  btTransform t;
  if (s.role == Role::Trigger && s.owner && s.owner->in_world) {
    t = s.owner->body->getWorldTransform() * s.offset;
  } else {
    const Object& o = s.collider->object();
    Vec3 p;
    Quat q(1.0f, 0.0f, 0.0f, 0.0f);
    if (s.role == Role::Character) {
      p = o.position() + o.rotation() * s.built.center;
    } else {
      p = o.transform_point(s.built.center);
      q = o.rotation();
    }
    if (!finite(p) || !finite(q)) {
      if (!s.placement_refused) {
        log_refusal(o, s.collider->type_name().data(),
                    "refused a non-finite placement " + text_of(p) + " " + text_of(q));
      }
      s.placement_refused = true;
      return;
    }
    s.placement_refused = false;
    t = btTransform(to_bt(q), to_bt(p));
  }
  const bool was_static = s.in_world && s.role == Role::Static;
  if (was_static) wake_near(obj);
  obj.setWorldTransform(t);
  obj.setInterpolationWorldTransform(t);
  if (s.in_world) {
    dynamics_->updateSingleAabb(&obj);
    if (was_static) wake_near(obj);
  }
}

void PhysicsWorld::apply_material(ColliderState& s) {
  const Collider& c = *s.collider;
  s.built_friction = c.friction;
  s.built_bounciness = c.bounciness;
  if (!finite(c.friction) || !finite(c.bounciness)) {
    log_refusal(c.object(), c.type_name().data(), "refused a non-finite material");
    return;
  }
  btCollisionObject* target = nullptr;
  if (s.role == Role::Child) {
    if (!s.owner->children.empty() && s.owner->children.front() == &s) target = s.owner->body.get();
  } else if (s.role != Role::None) {
    target = s.object.get();
  }
  if (!target) return;
  target->setFriction(std::max(0.0f, c.friction));
  target->setRestitution(std::clamp(c.bounciness, 0.0f, 1.0f));
}

void PhysicsWorld::rebuild_body(BodyState& b) {
  RigidBody& c = *b.component;
  std::sort(b.children.begin(), b.children.end(),
            [](const ColliderState* x, const ColliderState* y) { return x->serial < y->serial; });
  btCollisionShape* shape = nullptr;
  const bool direct = b.children.size() == 1 && b.children[0]->offset.getOrigin().isZero() &&
                      b.children[0]->offset.getRotation() == btQuaternion::getIdentity();
  if (direct) {
    shape = b.children[0]->shape.get();
    b.children[0]->child_index = 0;
  } else {
    // Without Bullet's tree of the children: a body whose parts change in play (a structure's
    // falling island) would make and free a node of it for each part it gains or loses.
    if (!b.compound) b.compound = std::make_unique<btCompoundShape>(false);
    btCompoundShape& compound = *b.compound;
    bool same_shapes = compound.getNumChildShapes() == static_cast<int>(b.children.size());
    for (size_t i = 0; same_shapes && i < b.children.size(); ++i) {
      same_shapes = compound.getChildShape(static_cast<int>(i)) == b.children[i]->shape.get();
    }
    if (same_shapes) {
      for (size_t i = 0; i < b.children.size(); ++i) {
        compound.updateChildTransform(static_cast<int>(i), b.children[i]->offset,
                                      i + 1 == b.children.size());
      }
    } else {
      while (compound.getNumChildShapes() > 0) {
        compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);
      }
      for (ColliderState* child : b.children) {
        compound.addChildShape(child->offset, child->shape.get());
      }
    }
    for (size_t i = 0; i < b.children.size(); ++i) b.children[i]->child_index = static_cast<int>(i);
    shape = &compound;
  }
  const bool fresh = !b.body;
  if (fresh) {
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, shape);
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserPointer(&b);
    mark_as_layer_object(*b.body);
    b.body->setMotionState(&b.motion);
  } else if (b.body->getCollisionShape() != shape) {
    b.body->setCollisionShape(shape);
    if (b.in_world) parking().clean_later(b.body->getBroadphaseHandle());
  }
  if (!b.in_world) {
    const Object& o = c.object();
    b.depth = 0;
    for (const Object* p = o.parent(); p; p = p->parent()) ++b.depth;
    set_parent_body(b, o.parent() ? find_owner(*o.parent()) : nullptr);
    bodies_unsorted_ = true;
    nested_unsorted_ = true;
  }
  apply_body_settings(b);
  if (!b.children.empty()) {
    ColliderState& first = *b.children.front();
    if (finite(first.collider->friction) && finite(first.collider->bounciness)) {
      b.body->setFriction(std::max(0.0f, first.collider->friction));
      b.body->setRestitution(std::clamp(first.collider->bounciness, 0.0f, 1.0f));
    }
  }
  if (!b.in_world) {
    b.chain = chain_signature(&c.object(), nullptr);
    b.body->setLinearVelocity(btVector3(0, 0, 0));
    b.body->setAngularVelocity(btVector3(0, 0, 0));
    set_body_from_object(b, true);
    const int group = b.kinematic ? kKinematicGroup : kDynamicGroup;
    const int mask = b.kinematic ? kKinematicMask : kDynamicMask;
    if (b.parked) {
      parking().unpark(*b.body, b.spare, group, mask, scratch_->stack);
      b.spare = nullptr;
      b.parked = false;
    } else {
      dynamics_->addRigidBody(b.body.get(), group, mask);
    }
    b.in_world = true;
    ++bodies_in_world_;
    make_room_for_bodies();
  }
  dynamics_->updateSingleAabb(b.body.get());
  if (!b.kinematic) b.body->activate(true);
  update_riders(b);
}

void PhysicsWorld::apply_body_settings(BodyState& b) {
  RigidBody& c = *b.component;
  b.seen = BodySettings::of(c);
  if (!finite(c.rolling_friction) || c.rolling_friction < 0.0f) {
    log_refusal(c.object(), "RigidBody",
                "refused rolling friction " + std::to_string(c.rolling_friction));
  } else {
    b.rolling_friction = c.rolling_friction;
  }
  if (!finite(c.mass) || c.mass <= 0.0f) {
    log_refusal(c.object(), "RigidBody",
                "refused mass " + std::to_string(c.mass) + " (it must be finite and above zero)");
  } else {
    b.mass = c.mass;
  }
  if (!finite(c.drag) || c.drag < 0.0f) {
    log_refusal(c.object(), "RigidBody", "refused drag " + std::to_string(c.drag));
  } else {
    b.drag = c.drag;
  }
  if (!finite(c.angular_drag) || c.angular_drag < 0.0f) {
    log_refusal(c.object(), "RigidBody", "refused angular drag " + std::to_string(c.angular_drag));
  } else {
    b.angular_drag = c.angular_drag;
  }
  if (!finite(c.sleep_threshold) || c.sleep_threshold < 0.0f ||
      !finite(c.angular_sleep_threshold) || c.angular_sleep_threshold < 0.0f ||
      !finite(c.sleep_time) || c.sleep_time < 0.0f) {
    log_refusal(c.object(), "RigidBody",
                "refused sleep thresholds " + std::to_string(c.sleep_threshold) + ", " +
                    std::to_string(c.angular_sleep_threshold) + " and sleep time " +
                    std::to_string(c.sleep_time));
  } else {
    b.sleep = c.sleep_threshold;
    b.angular_sleep = c.angular_sleep_threshold;
    b.sleep_time = c.sleep_time;
  }
  const bool kinematic_changed = b.kinematic != c.is_kinematic;
  b.kinematic = c.is_kinematic;
  b.use_gravity = c.use_gravity;
  btRigidBody& rb = *b.body;
  const bool re_add = kinematic_changed && b.in_world;
  if (re_add) dynamics_->removeRigidBody(&rb);
  int flags = rb.getCollisionFlags() &
              ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
  if (b.kinematic) {
    rb.setMassProps(0.0f, btVector3(0, 0, 0));
    // Mass zero reads as static to Bullet; a kinematic body is moved by us each step instead.
    rb.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    rb.forceActivationState(DISABLE_DEACTIVATION);
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
  } else {
    btVector3 inertia(0, 0, 0);
    const btCollisionShape* shape = rb.getCollisionShape();
    const bool empty =
        shape->isCompound() && static_cast<const btCompoundShape*>(shape)->getNumChildShapes() == 0;
    if (empty) {
      // No colliders: spin like a small ball rather than not at all.
      inertia.setValue(0.1f * b.mass, 0.1f * b.mass, 0.1f * b.mass);
    } else {
      shape->calculateLocalInertia(b.mass, inertia);
    }
    rb.setMassProps(b.mass, inertia);
    rb.setCollisionFlags(flags);
    if (rb.getActivationState() == DISABLE_DEACTIVATION) rb.forceActivationState(ACTIVE_TAG);
  }
  rb.updateInertiaTensor();
  // Bullet sweeps a sphere inside the body from where it was to where it would be, and stops it
  // at the first thing in the way, when it moves further than the threshold in a step.
  btVector3 centre(0, 0, 0);
  btScalar radius = 0.0f;
  if (c.continuous) rb.getCollisionShape()->getBoundingSphere(centre, radius);
  rb.setCcdMotionThreshold(0.5f * radius);
  rb.setCcdSweptSphereRadius(0.5f * radius);
  // Drag is a rate per second; Bullet's damping is the fraction of velocity lost per second.
  rb.setDamping(1.0f - std::exp(-b.drag), 1.0f - std::exp(-b.angular_drag));
  rb.setSleepingThresholds(b.sleep, b.angular_sleep);
  // A length: a contact resists the body rolling, and spinning in place, with at most its
  // normal force times this times the other side's friction (Bullet's rolling friction).
  rb.setRollingFriction(b.rolling_friction);
  rb.setSpinningFriction(b.rolling_friction);
  if (b.use_gravity && !b.kinematic) {
    rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(to_bt(gravity_));
  } else {
    rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(btVector3(0, 0, 0));
  }
  if (re_add) {
    dynamics_->addRigidBody(&rb, b.kinematic ? kKinematicGroup : kDynamicGroup,
                            b.kinematic ? kKinematicMask : kDynamicMask);
    rb.setInterpolationWorldTransform(rb.getWorldTransform());
    // A mesh collider's shape depends on whether the body simulates.
    for (ColliderState* s : b.children) {
      if (s->built.type == ShapeDesc::Type::Mesh) mark_dirty(*s);
    }
  }
  if (!b.kinematic) rb.activate(true);
}

void PhysicsWorld::remove_body_from_bullet(BodyState& b) {
  if (!b.in_world) return;
  wake_near(*b.body);
  b.spare = parking().park(*b.body);
  b.parked = true;
  b.in_world = false;
  --bodies_in_world_;
  forget_body(b);
  b.has_target_position = false;
  b.has_target_rotation = false;
  // Back in the scene it starts at rest, where its object is then.
  b.body->setLinearVelocity(btVector3(0, 0, 0));
  b.body->setAngularVelocity(btVector3(0, 0, 0));
  b.body->clearForces();
}

void PhysicsWorld::set_body_from_object(BodyState& b, bool teleport) {
  const Object& o = b.component->object();
  const Vec3 p = o.position();
  const Quat q = o.rotation();
  if (!finite(p) || !finite(q)) {
    if (!b.placement_refused) {
      log_refusal(o, "RigidBody",
                  "refused a non-finite placement " + text_of(p) + " " + text_of(q));
    }
    b.placement_refused = true;
    return;
  }
  b.placement_refused = false;
  const btTransform t(to_bt(q), to_bt(p));
  btRigidBody& rb = *b.body;
  rb.setWorldTransform(t);
  // A kinematic body that moves (not teleports) keeps its last transform here, from which
  // Bullet works out the velocity that pushes others.
  if (teleport || !b.kinematic) rb.setInterpolationWorldTransform(t);
  if (b.in_world) {
    dynamics_->updateSingleAabb(&rb);
    if (!b.kinematic) rb.activate(true);
  }
  update_riders(b);
}

void PhysicsWorld::body_placed(BodyState& b, bool teleport) {
  if (!b.in_world) return;
  set_body_from_object(b, teleport);
  b.chain = chain_signature(&b.component->object(), nullptr);
}

void PhysicsWorld::update_riders(BodyState& b) {
  if (!b.body) return;
  for (ColliderState* s : b.riders) {
    if (!s->in_world) continue;
    const btTransform t = b.body->getWorldTransform() * s->offset;
    s->object->setWorldTransform(t);
    s->object->setInterpolationWorldTransform(t);
    dynamics_->updateSingleAabb(s->object.get());
  }
}

void PhysicsWorld::wake_near(const btCollisionObject& object) {
  // Sleeping bodies resting on something that moves or goes away must notice.
  btVector3 lo, hi;
  if (object.getBroadphaseHandle()) {
    lo = object.getBroadphaseHandle()->m_aabbMin;
    hi = object.getBroadphaseHandle()->m_aabbMax;
  } else {
    object.getCollisionShape()->getAabb(object.getWorldTransform(), lo, hi);
  }
  const btVector3 slack(0.05f, 0.05f, 0.05f);
  const btDbvtVolume volume = btDbvtVolume::FromMM(lo - slack, hi + slack);
  struct Waker : btDbvt::ICollide {
    void Process(const btDbvtNode* leaf) override {
      auto* proxy = static_cast<btBroadphaseProxy*>(leaf->data);
      auto* rb = btRigidBody::upcast(static_cast<btCollisionObject*>(proxy->m_clientObject));
      if (rb && !rb->isStaticOrKinematicObject()) rb->activate(true);
    }
  } waker;
  auto* dbvt = static_cast<btDbvtBroadphase*>(broadphase_.get());
  for (btDbvt& set : dbvt->m_sets) {
    if (set.m_root) set.collideTVNoStackAlloc(set.m_root, volume, scratch_->stack, waker);
  }
}

PhysicsWorld::ColliderState* PhysicsWorld::collider_of(const btCollisionObject* object,
                                                       int child_index) const {
  auto* a = static_cast<Actor*>(object->getUserPointer());
  if (!a || a->world != this) return nullptr;
  if (a->kind != Kind::Body) return static_cast<ColliderState*>(a);
  auto* b = static_cast<BodyState*>(a);
  if (b->children.empty()) return nullptr;
  if (b->compound && b->body->getCollisionShape() == b->compound.get() && child_index >= 0 &&
      static_cast<size_t>(child_index) < b->children.size()) {
    return b->children[child_index];
  }
  return b->children.front();
}

// --- the step ----------------------------------------------------------------------------------

void PhysicsWorld::physics_step(float dt) {
  const physics_detail::LayerAllocations layer;
  sync_colliders_before_step();
  flush();
  if (bodies_unsorted_) sort_bodies();
  ++step_count_;
  sync_bodies_before_step();
  settle_pairs();
  stepping_ = true;
  started_manifolds_.clear();
  // One Bullet step per fixed step of ours: the world already divides time.
  dynamics_->stepSimulation(dt, 0);
  stepping_ = false;
  write_back_after_step();
  report_events();
}

namespace {
// The per-step checks walk every body and collider, each in memory of its own: ask for the ones
// a few places ahead while this one is looked at.
constexpr size_t kPrefetchStates = 8;
constexpr size_t kPrefetchComponents = 4;
inline void prefetch_lines(const void* p, int lines) {
  for (int i = 0; i < lines; ++i) __builtin_prefetch(static_cast<const char*>(p) + 64 * i);
}
}  // namespace

void PhysicsWorld::sync_colliders_before_step() {
  const size_t n = colliders_.size();
  for (size_t i = 0; i < n; ++i) {
    if (i + kPrefetchStates < n) prefetch_lines(colliders_[i + kPrefetchStates], 2);
    if (i + kPrefetchComponents < n) {
      const ColliderState& ahead = *colliders_[i + kPrefetchComponents];
      __builtin_prefetch(&ahead.collider->is_trigger);
      if (ahead.host != ahead.stop) __builtin_prefetch(&ahead.host->local_scale());
    }
    ColliderState& s = *colliders_[i];
    Collider& c = *s.collider;
    if (!s.character && c.is_trigger != s.built_trigger) {
      // The pairs it was a volume in end now; those it has as a solid start afresh.
      if (s.built_trigger) report_exits_now(s);
      mark_dirty(s);
      continue;
    }
    if (s.role == Role::None) {
      // Nothing could be built yet (no mesh, a refused size): try again when it changes.
      ShapeDesc d;
      c.describe_shape(d);
      if (d.type != ShapeDesc::Type::None && (!s.has_refused || !same(d, s.refused))) {
        mark_dirty(s);
      }
      continue;
    }
    const Object& o = *s.host;
    // A collider on its body's own object has nothing between them to move.
    const uint64_t sig = s.host == s.stop ? 0 : chain_signature(s.host, s.stop);
    const bool moved = sig != s.chain || s.recheck;
    // Nearly every collider on nearly every step: nothing to do.
    if (!moved && c.shape_matches(s.built) && same_bits(c.friction, s.built_friction) &&
        same_bits(c.bounciness, s.built_bounciness)) {
      continue;
    }
    s.recheck = false;
    if (moved) {
      s.chain = sig;
      // A new parent may mean a new owner.
      if (!s.character && find_owner(o) != s.owner) {
        mark_dirty(s);
        continue;
      }
    }
    const Vec3 scale = moved && !s.character ? o.lossy_scale() : s.built_scale;
    ShapeDesc d;
    c.describe_shape(d);
    const ShapeChange change = same(d, s.built) && same(scale, s.built_scale)
                                   ? ShapeChange::None
                                   : ensure_shape(s, s.built_convex, scale);
    if (change != ShapeChange::None || moved) {
      if (s.role == Role::Child) {
        if (change != ShapeChange::None && s.owner->in_world) {
          refresh_volume_points(*s.owner->body);
        }
        refresh_child_offset(s);
        mark_dirty(*s.owner);
      } else {
        own_shape_changed(s, change);
        if (s.role == Role::Trigger && s.owner) refresh_child_offset(s);
        place_own_object(s);
      }
    }
    if (!same_bits(c.friction, s.built_friction) || !same_bits(c.bounciness, s.built_bounciness)) {
      apply_material(s);
    }
  }
}

void PhysicsWorld::sync_bodies_before_step() {
  for (size_t i = 0; i < bodies_.size(); ++i) {
    const size_t n = bodies_.size();
    if (i + kPrefetchStates < n) prefetch_lines(bodies_[i + kPrefetchStates], 2);
    if (i + kPrefetchComponents < n) {
      const BodyState& ahead = *bodies_[i + kPrefetchComponents];
      __builtin_prefetch(&ahead.component->mass);
      // The placement version sits beside the scale.
      __builtin_prefetch(&ahead.object->local_scale());
    }
    BodyState& b = *bodies_[i];
    if (!b.in_world) continue;
    RigidBody& c = *b.component;
    if (!BodySettings::of(c).same_as(b.seen)) {
      apply_body_settings(b);
      if (dirty_) flush();
    }
    const Object& o = *b.object;
    const uint64_t sig = o.parent() ? chain_signature(&o, nullptr) : chain_signature_of_root(o);
    if (sig != b.chain) {
      // Moved by code: a dynamic body teleports, a kinematic one sweeps there.
      b.chain = sig;
      set_body_from_object(b, !b.kinematic);
      BodyState* parent_body = o.parent() ? find_owner(*o.parent()) : nullptr;
      int depth = 0;
      for (const Object* p = o.parent(); p; p = p->parent()) ++depth;
      if (depth != b.depth || parent_body != b.parent_body) {
        set_parent_body(b, parent_body);
        b.depth = depth;
        bodies_unsorted_ = true;
        nested_unsorted_ = true;
      }
      // Its colliders' scale may have changed with it.
      for (ColliderState* s : b.children) s->recheck = true;
      for (ColliderState* s : b.riders) s->recheck = true;
    }
    if (b.has_target_position || b.has_target_rotation) {
      btTransform t = b.body->getWorldTransform();
      if (b.has_target_position) t.setOrigin(b.target_position);
      if (b.has_target_rotation) t.setRotation(b.target_rotation);
      b.body->setWorldTransform(t);
      if (!b.kinematic) {
        b.body->setInterpolationWorldTransform(t);
        b.body->activate(true);
      }
      dynamics_->updateSingleAabb(b.body.get());
      update_riders(b);
      targeted_.push_back(&b);
    }
  }
  if (bodies_unsorted_) sort_bodies();
  // Velocities before the step, for the contacts it makes. A sleeping body is at rest (Bullet
  // zeroes it when it falls asleep), so only those awake after the last step and those code
  // woke since can be moving.
  auto record = [this](BodyState* b) {
    if (!b->in_world || b->pre_step == step_count_) return;
    b->pre_step = step_count_;
    b->pre_velocity = b->body->getLinearVelocity();
  };
  for (BodyState* b : awake_) record(b);
  for (BodyState* b : woken_) record(b);
  awake_.clear();
  woken_.clear();
}

void PhysicsWorld::body_reported(BodyState& b) {
  if (b.reported_step == step_count_) return;
  b.reported_step = step_count_;
  awake_.push_back(&b);
}

void PhysicsWorld::body_woken(BodyState& b) {
  const uint64_t next = step_count_ + 1;
  if (b.woken_step == next) return;
  b.woken_step = next;
  woken_.push_back(&b);
}

void PhysicsWorld::make_room_for_bodies() {
  // Each list holds a body or collider at most once, so room for every one that exists (those
  // set aside included, which may all come back in one break) means no growth while playing.
  const size_t bodies = body_states_.size();
  const size_t colliders = collider_states_.size();
  if (awake_.capacity() >= bodies && dirty_colliders_.capacity() >= colliders) return;
  const size_t room = std::max<size_t>(64, 2 * bodies);
  const size_t collider_room = std::max<size_t>(64, 2 * colliders);
  bodies_.reserve(room);
  colliders_.reserve(collider_room);
  awake_.reserve(room);
  woken_.reserve(room);
  // Pieces let loose together touch their neighbours all at once: a step may begin as many
  // contacts as there are pairs, about eight a body.
  started_manifolds_.reserve(8 * room);
  contact_events_.reserve(8 * room);
  targeted_.reserve(room);
  nested_.reserve(room);
  dirty_bodies_.reserve(room);
  dirty_colliders_.reserve(collider_room);
  parking().reserve(room + collider_room);
  retired_objects_.reserve(room + collider_room);
  retired_shapes_.reserve(2 * collider_room);
  physics_detail::BulletHeap::keep_in_reserve(physics_detail::kBulletBytesPerBody * room);
}

void PhysicsWorld::set_parent_body(BodyState& b, BodyState* parent) {
  if (b.parent_body == parent) return;
  if (b.parent_body) --b.parent_body->nested_children;
  if (parent) ++parent->nested_children;
  b.parent_body = parent;
  nested_unsorted_ = true;
}

void PhysicsWorld::forget_body(BodyState& b) {
  // A body is in each list only in the steps its marks say; a break takes hundreds out at a
  // time, so looking through the lists for every one of them would cost their square.
  if (b.reported_step == step_count_) swap_erase(awake_, &b);
  if (b.woken_step == step_count_ + 1) swap_erase(woken_, &b);
  if (b.has_target_position || b.has_target_rotation) swap_erase(targeted_, &b);
  if (b.parent_body) nested_unsorted_ = true;
  b.has_target_position = false;
  b.has_target_rotation = false;
}

void PhysicsWorld::write_back_after_step() {
  if (nested_unsorted_) {
    nested_unsorted_ = false;
    nested_.clear();
    for (BodyState* b : bodies_) {
      if (b->in_world && b->parent_body) nested_.push_back(b);
    }
    std::sort(nested_.begin(), nested_.end(), [](const BodyState* x, const BodyState* y) {
      return x->depth != y->depth ? x->depth < y->depth : x->serial < y->serial;
    });
  }
  // Bodies under no other body first, in any order; then those under one, parents first, so
  // that a parent's write does not carry its children off their simulated places.
  for (BodyState* b : awake_) {
    if (!b->parent_body) write_back(*b);
  }
  for (BodyState* b : targeted_) {
    if (b->kinematic && !b->parent_body && b->in_world) write_back(*b);
  }
  for (BodyState* b : nested_) {
    if (!b->in_world) continue;
    bool write;
    if (b->kinematic) {
      write = b->has_target_position || b->has_target_rotation;
    } else {
      // A child body simulates in world space: when its parent moved, put it back.
      write = b->reported_step == step_count_ ||
              (b->parent_body && b->parent_body->written_step == step_count_);
    }
    if (write) write_back(*b);
  }
  for (BodyState* b : targeted_) {
    b->has_target_position = false;
    b->has_target_rotation = false;
  }
  targeted_.clear();
}

void PhysicsWorld::write_back(BodyState& b) {
  const btTransform& t = b.body->getWorldTransform();
  const Vec3 p = to_vec(t.getOrigin());
  const Quat q = to_quat(t.getRotation());
  if (!finite(p) || !finite(q)) return;
  Object& o = *b.object;
  o.set_position(p);
  o.set_rotation(q);
  b.chain = o.parent() ? chain_signature(&o, nullptr) : chain_signature_of_root(o);
  b.written_step = step_count_;
  if (!b.riders.empty()) update_riders(b);
}

// --- events ------------------------------------------------------------------------------------

void PhysicsWorld::manifold_started(btPersistentManifold* manifold, Actor& a, Actor& b) {
  if (a.kind == Kind::Trigger || b.kind == Kind::Trigger) {
    volume_manifolds_.push_back(manifold);
  } else if (stepping_ && (is_dynamic(a) || is_dynamic(b))) {
    started_manifolds_.push_back(manifold);
  }
}

void PhysicsWorld::manifold_ended(btPersistentManifold* manifold, Actor& a, Actor& b) {
  // A side may have stopped being a trigger since the manifold began (its pairs go at the next
  // settle): look in the list of volumes whatever the sides are now.
  swap_erase(volume_manifolds_, manifold);
  if (a.kind != Kind::Trigger && b.kind != Kind::Trigger && !started_manifolds_.empty()) {
    swap_erase(started_manifolds_, manifold);
  }
}

void PhysicsWorld::report_events() {
  report_volume_events();
  report_contact_events();
}

namespace {
template <class X, class Y>
bool serials_less(const X& x, const Y& y) {
  return x.serial_a != y.serial_a ? x.serial_a < y.serial_a : x.serial_b < y.serial_b;
}
}  // namespace

void PhysicsWorld::report_volume_events() {
  // What each manifold with a trigger holds now, in the order of its pair. The manifolds are
  // kept in that order, so from one step to the next this is a check rather than a sort.
  volume_seen_.clear();
  for (btPersistentManifold* m : volume_manifolds_) {
    VolumeSeen seen{0, 0, nullptr, nullptr, m};
    const btManifoldPoint* p = first_inside(*m);
    if (p) {
      ColliderState* a = collider_of(m->getBody0(), p->m_index0);
      ColliderState* b = collider_of(m->getBody1(), p->m_index1);
      if (a && b && a != b) {
        if (a->serial > b->serial) std::swap(a, b);
        seen = {a->serial, b->serial, a, b, m};
      }
    }
    volume_seen_.push_back(seen);
  }
  auto seen_less = [](const VolumeSeen& x, const VolumeSeen& y) { return serials_less(x, y); };
  if (!std::is_sorted(volume_seen_.begin(), volume_seen_.end(), seen_less)) {
    std::sort(volume_seen_.begin(), volume_seen_.end(), seen_less);
    for (size_t k = 0; k < volume_seen_.size(); ++k) {
      volume_manifolds_[k] = volume_seen_[k].manifold;
    }
  }
  // One pair however many manifolds show it (the parts of a compound).
  overlaps_scratch_.clear();
  for (const VolumeSeen& v : volume_seen_) {
    if (!v.a) continue;
    if (!overlaps_scratch_.empty() && overlaps_scratch_.back().a == v.a &&
        overlaps_scratch_.back().b == v.b) {
      continue;
    }
    overlaps_scratch_.push_back({v.serial_a, v.serial_b, v.a, v.b, false});
  }
  auto less = [](const VolumePair& x, const VolumePair& y) { return serials_less(x, y); };
  volume_events_.clear();
  size_t i = 0;
  size_t j = 0;
  while (i < overlaps_.size() || j < overlaps_scratch_.size()) {
    if (j == overlaps_scratch_.size() ||
        (i < overlaps_.size() && less(overlaps_[i], overlaps_scratch_[j]))) {
      if (overlaps_[i].told) {
        volume_events_.push_back({overlaps_[i].a, overlaps_[i].b, VolumeEvent::Exited, 0});
      }
      ++i;
    } else if (i == overlaps_.size() || less(overlaps_scratch_[j], overlaps_[i])) {
      volume_events_.push_back(
          {overlaps_scratch_[j].a, overlaps_scratch_[j].b, VolumeEvent::Entered, j});
      ++j;
    } else {
      overlaps_scratch_[j].told = overlaps_[i].told;
      volume_events_.push_back({overlaps_scratch_[j].a, overlaps_scratch_[j].b,
                                overlaps_[i].told ? VolumeEvent::Stay : VolumeEvent::Entered, j});
      ++i;
      ++j;
    }
  }
  overlaps_.swap(overlaps_scratch_);
  const uint64_t edits = overlap_edits_;
  for (size_t k = 0; k < volume_events_.size(); ++k) {
    const VolumeEvent e = volume_events_[k];
    if (e.kind == VolumeEvent::Exited) {
      deliver_volume(*e.a, *e.b, VolumeEvent::Exited);
      deliver_volume(*e.b, *e.a, VolumeEvent::Exited);
      continue;
    }
    // An earlier handler may have taken one side out (its exit went out then), which edits the
    // list: then look the pair up again.
    VolumePair* pair = &overlaps_[e.index];
    if (overlap_edits_ != edits) {
      auto it = std::lower_bound(overlaps_.begin(), overlaps_.end(),
                                 VolumePair{e.a->serial, e.b->serial, e.a, e.b, false}, less);
      if (it == overlaps_.end() || it->a != e.a || it->b != e.b) continue;
      pair = &*it;
    }
    if (e.kind == VolumeEvent::Entered) {
      pair->told = true;
      deliver_volume(*e.a, *e.b, VolumeEvent::Entered);
      deliver_volume(*e.b, *e.a, VolumeEvent::Entered);
    }
    deliver_volume(*e.a, *e.b, VolumeEvent::Stay);
    deliver_volume(*e.b, *e.a, VolumeEvent::Stay);
  }
}

void PhysicsWorld::report_exits_now(ColliderState& s) {
  // Delivering may take more colliders out, which edits the list: find each pair afresh.
  for (;;) {
    auto it = std::find_if(overlaps_.begin(), overlaps_.end(),
                           [&](const VolumePair& p) { return p.a == &s || p.b == &s; });
    if (it == overlaps_.end()) return;
    const VolumePair pair = *it;
    overlaps_.erase(it);
    ++overlap_edits_;
    if (!pair.told) continue;
    deliver_volume(*pair.a, *pair.b, VolumeEvent::Exited);
    deliver_volume(*pair.b, *pair.a, VolumeEvent::Exited);
  }
}

void PhysicsWorld::deliver_volume(ColliderState& self, ColliderState& other, int kind) {
  Collider& other_collider = *other.collider;
  auto tell = [&](Object& o) {
    for (size_t i = 0; i < o.components().size(); ++i) {
      Component* c = o.components()[i].get();
      if (!c->is_active_and_enabled()) continue;
      switch (kind) {
        case VolumeEvent::Entered:
          c->OnVolumeEntered(other_collider);
          break;
        case VolumeEvent::Stay:
          c->OnVolumeStay(other_collider);
          break;
        default:
          c->OnVolumeExited(other_collider);
          break;
      }
    }
  };
  Object& o = self.collider->object();
  tell(o);
  if (self.owner && &self.owner->component->object() != &o) tell(self.owner->component->object());
}

void PhysicsWorld::report_contact_events() {
  contact_events_.clear();
  auto velocity_of = [](const btCollisionObject* obj) {
    auto* a = static_cast<const Actor*>(obj->getUserPointer());
    if (a->kind == Kind::Body) {
      auto* b = static_cast<const BodyState*>(a);
      // A kinematic body's velocity is the one Bullet worked out for this step's move.
      if (b->kinematic) return b->body->getLinearVelocity();
      return b->pre_step == b->world->step_count_ ? b->pre_velocity : btVector3(0, 0, 0);
    }
    if (a->kind == Kind::Character) return static_cast<const ColliderState*>(a)->velocity;
    return btVector3(0, 0, 0);
  };
  for (btPersistentManifold* m : started_manifolds_) {
    const btManifoldPoint* p = deepest(*m);
    if (!p) continue;
    ColliderState* a = collider_of(m->getBody0(), p->m_index0);
    ColliderState* b = collider_of(m->getBody1(), p->m_index1);
    if (!a || !b || a == b) continue;
    ContactEvent e{a,
                   b,
                   0.5f * (p->getPositionWorldOnA() + p->getPositionWorldOnB()),
                   p->m_normalWorldOnB,
                   velocity_of(m->getBody0()),
                   velocity_of(m->getBody1()),
                   p->getDistance()};
    if (a->serial > b->serial) {
      std::swap(e.a, e.b);
      std::swap(e.velocity_a, e.velocity_b);
      e.normal = -e.normal;
    }
    contact_events_.push_back(e);
  }
  started_manifolds_.clear();
  // A pair met through several manifolds (parts of a compound) reports its deepest point.
  std::sort(contact_events_.begin(), contact_events_.end(),
            [](const ContactEvent& x, const ContactEvent& y) {
              if (x.a != y.a || x.b != y.b) return pair_less(x.a, x.b, y.a, y.b);
              return x.depth < y.depth;
            });
  for (size_t k = 0; k < contact_events_.size(); ++k) {
    const ContactEvent e = contact_events_[k];
    // One contact per pair of colliders, however many manifolds it took.
    if (k > 0 && contact_events_[k - 1].a == e.a && contact_events_[k - 1].b == e.b) continue;
    if (!e.a->wanted || !e.b->wanted) continue;
    deliver_contact(*e.a, *e.b, e, true);
    if (!e.a->wanted || !e.b->wanted) continue;
    deliver_contact(*e.b, *e.a, e, false);
  }
}

void PhysicsWorld::deliver_contact(ColliderState& self, ColliderState& other, const ContactEvent& e,
                                   bool first) {
  Contact contact;
  contact.other = Handle<Object>(&other.collider->object());
  contact.other_collider = Handle<Collider>(other.collider);
  contact.other_body = Handle<RigidBody>(other.owner ? other.owner->component : nullptr);
  const btVector3 mine = first ? e.velocity_a : e.velocity_b;
  const btVector3 theirs = first ? e.velocity_b : e.velocity_a;
  contact.relative_velocity = to_vec(theirs - mine);
  contact.point = to_vec(e.point);
  contact.normal = to_vec(first ? e.normal : -e.normal);
  auto tell = [&](Object& o) {
    for (size_t i = 0; i < o.components().size(); ++i) {
      Component* c = o.components()[i].get();
      if (c->is_active_and_enabled()) c->OnContact(contact);
    }
  };
  Object& o = self.collider->object();
  tell(o);
  if (self.owner && &self.owner->component->object() != &o) tell(self.owner->component->object());
}

// --- queries -----------------------------------------------------------------------------------

namespace {

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
  RayCallback(const PhysicsWorld& world, const btVector3& from, const btVector3& to)
      : ClosestRayResultCallback(from, to), world_(world) {}

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
    if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
    const btCollisionObject* o = r.m_collisionObject;
    int child = -1;
    if (r.m_localShapeInfo && o->getCollisionShape()->isCompound()) {
      child = r.m_localShapeInfo->m_triangleIndex;
    }
    PhysicsWorld::ColliderState* s = hit_state(o, child);
    if (!s || contains_origin(*s, o, child)) return m_closestHitFraction;
    hit = s;
    return ClosestRayResultCallback::addSingleResult(r, normal_in_world);
  }

  PhysicsWorld::ColliderState* hit_state(const btCollisionObject* o, int child) const {
    return world_.collider_of(o, child);
  }
  bool contains_origin(const PhysicsWorld::ColliderState& s, const btCollisionObject* o,
                       int child) const {
    const btCollisionShape* shape = s.shape.get();
    if (!shape || !shape->isConvex()) return false;
    btTransform t = o->getWorldTransform();
    if (child >= 0 && o->getCollisionShape()->isCompound()) {
      auto* compound = static_cast<const btCompoundShape*>(o->getCollisionShape());
      if (child < compound->getNumChildShapes()) t = t * compound->getChildTransform(child);
    }
    btGjkEpaSolver2::sResults results;
    return btGjkEpaSolver2::SignedDistance(
               m_rayFromWorld, 0.0f, static_cast<const btConvexShape*>(shape), t, results) < 0.0f;
  }

  const PhysicsWorld& world_;
  PhysicsWorld::ColliderState* hit = nullptr;
};

}  // namespace

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float max_distance,
                           RaycastHit* out) {
  if (!finite(origin) || !finite(direction) || !(max_distance > 0.0f)) return false;
  const float length = glm::length(direction);
  if (!(length > 1e-12f)) return false;
  const Vec3 dir = direction / length;
  flush();
  // Bullet needs an end point: an endless ray ends where the world's contents do.
  btVector3 lo, hi;
  broadphase_->getBroadphaseAabb(lo, hi);
  const btVector3 o = to_bt(origin);
  const btVector3 far_corner = (lo - o).absolute();
  const btVector3 far_corner2 = (hi - o).absolute();
  const float reach_of_world = btVector3(std::max(far_corner.x(), far_corner2.x()),
                                         std::max(far_corner.y(), far_corner2.y()),
                                         std::max(far_corner.z(), far_corner2.z()))
                                   .length() +
                               1.0f;
  const float reach = std::min(max_distance, reach_of_world);
  const btVector3 to = o + to_bt(dir) * reach;
  RayCallback cb(*this, o, to);
  // From inside a closed triangle mesh, its inner faces are not in the way.
  cb.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
  cb.m_collisionFilterGroup = kAllGroups;
  cb.m_collisionFilterMask = kAllGroups;
  dynamics_->rayTest(o, to, cb);
  if (!cb.hasHit() || !cb.hit) return false;
  if (out) {
    ColliderState& s = *cb.hit;
    out->collider = s.collider;
    out->rigid_body = s.owner ? s.owner->component : nullptr;
    out->object = &s.collider->object();
    out->point = to_vec(cb.m_hitPointWorld);
    out->normal = to_vec(cb.m_hitNormalWorld.normalized());
    out->distance = cb.m_closestHitFraction * reach;
  }
  return true;
}

void PhysicsWorld::sync_character(ColliderState& s) {
  const uint64_t sig = chain_signature(&s.collider->object(), nullptr);
  if (sig == s.chain) return;
  s.chain = sig;
  place_own_object(s);
}

void PhysicsWorld::character_moved(ColliderState& s) {
  dynamics_->updateSingleAabb(s.object.get());
  s.chain = chain_signature(&s.collider->object(), nullptr);
}

}  // namespace engine
