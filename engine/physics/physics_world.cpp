// The world as the owner of Bullet's objects (its configuration, dispatcher, broadphase, pair
// filter, solver and dynamics world, made here and freed here), the order of a step, and when what
// was let go is freed. The rest of PhysicsWorld lives by concept:
// - membership.cpp: which components are in, their states, and the flush of gathered changes;
// - collider_roles.cpp: how a collider stands in Bullet (child, static, trigger, character);
// - shapes.cpp: the Bullet shape of a collider;
// - bodies.cpp: a body's shape, settings and placement, riders, waking what rests nearby;
// - sync.cpp: before a step, what code changed; after it, the write-back;
// - volume_events.cpp, contact_events.cpp: what is reported after a step;
// - raycast.cpp, sphere_sweep.cpp: the queries.

#include "engine/physics/physics_world.h"

#include <algorithm>
#include <atomic>

#include "engine/core/log.h"
#include "engine/physics/broadphase.h"
#include "engine/physics/bullet_allocator.h"
#include "engine/physics/bullet_hooks.h"
#include "engine/physics/contact_events.h"
#include "engine/physics/dispatcher.h"
#include "engine/physics/parking.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/shapes.h"
#include "engine/physics/volume_events.h"

namespace engine {

using namespace physics_detail;
using Role = PhysicsWorld::ColliderState::Role;
using Kind = PhysicsWorld::Actor::Kind;

namespace {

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
  dispatcher_ = std::make_unique<LayerDispatcher>(configuration_.get());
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
  // Before the step reads them, and while the bodies taken out are still listed as moving.
  wake_pending();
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
  scratch_->wakes.reserve(room + collider_room);
  scratch_->restless.reserve(room);
  physics_detail::BulletHeap::keep_in_reserve(physics_detail::kBulletBytesPerBody * room);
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

}  // namespace engine
