// Rooms of 1, 5, 10, 20 and 40 barrels, each made ahead of time at load as 1 + 8 + 32 + 96
// pieces, all broken in one frame with the break-through level at 2 so that every barrel runs
// down to its debris. For each room, in one run:
//  - the cascade: its busiest frame, and the heap allocations from the first break to the last
//    (operator new calls, and Bullet's requests and those of them that reached the system), break
//    effects (dust, sounds) included;
//  - raw Bullet stepping the same pieces, the same hulls, spread apart on the floor and kept
//    awake, one step after each frame of the cascade (alternately, so that both are timed as the
//    machine runs at that moment), and the ratio of the two; the pieces are those a twin room
//    is left with after its own cascade, run before;
//  - the heap: broadphase pairs per piece once it lies still, the game time from the last break
//    until every piece sleeps (and how many of them then sleep touching nothing, frozen in the
//    air), the steady frame once asleep, and the unload of the room.
// Then, for 20 barrels, the loose heap from the last break on against a raw Bullet world holding
// the same bodies in the same state, stepped alternately frame by frame.
// Heap allocations are counted by replacing the global operator new, and Bullet's allocator, in
// this binary.

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include <sys/resource.h>

#include "bench/counting_bullet.h"
#include "bench/counting_new.h"
#include "bench/destruction_support.h"
#include "destruction/control/cargo.h"
#include "destruction/control/fps_controller_singleton.h"
#include "destruction/control/physics_controller.h"
#include "destruction/pieces/physics_controller_child.h"
#include "destruction/pieces/physics_controller_dl0.h"
#include "destruction/pieces/physics_controller_dl1.h"
#include "destruction/pieces/physics_controller_dl2.h"
#include "destruction/pieces/physics_controller_dl3.h"
#include "engine/content/loader.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/hull_shapes.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace {

constexpr const char* kBarrel = "templates/destruction/barrel.json";
constexpr int kPiecesPerBarrel = 1 + 8 + 32 + 96;
constexpr int kDebrisPerBarrel = 96;
constexpr double kFrame = 1.0 / 60.0;
constexpr float kPhysicsStep = 0.02f;
// How long the heap is given to fall asleep before the benchmark gives up waiting.
constexpr int kMostSettleFrames = 600;
constexpr int kSteadyFrames = 60;
constexpr int kRawSteps = 30;
// How many frames a cascade is given to let its last debris go.
constexpr int kMostCascadeFrames = 120;

using bench_support::Clock;
using bench_support::median;
using bench_support::seconds_since;

struct Allocations {
  uint64_t news = g_new_calls.load();
  uint64_t bullet_requests = bullet_requests_now();
  uint64_t bullet_system = bullet_system_allocations_now();
};

// The floor and the barrels, five to a row, a hand's width apart.
class BarrelRoom {
 public:
  bool load(int barrels, std::string& error) {
    barrels_ = barrels;
    world_ = std::make_unique<engine::World>(bench_support::destruction_registry());
    // DESTRUCTION_BENCH_SEED=N: the run's seed, which decides the cargo each barrel releases.
    if (const char* seed = std::getenv("DESTRUCTION_BENCH_SEED")) {
      world_->random().set_seed(std::strtoull(seed, nullptr, 10));
    }
    if (!engine::content::load_content_folder(*world_, DESTRUCTION_BENCH_CONTENT_DIR, error)) {
      return false;
    }
    engine::Object& floor = world_->create_object("Floor");
    floor.set_position(engine::Vec3(0.0f, -0.5f, 0.0f));
    floor.add_component<engine::BoxCollider>()->size = engine::Vec3(60.0f, 1.0f, 60.0f);

    const Clock::time_point start = Clock::now();
    const int rows = (barrels + 4) / 5;
    for (int i = 0; i < barrels; ++i) {
      const engine::Vec3 at((i % 5 - 2) * 0.8f, 0.0f, (i / 5 - 0.5f * (rows - 1)) * 0.8f);
      engine::Object* barrel = world_->instantiate(kBarrel, at, engine::Quat(1, 0, 0, 0));
      if (!barrel) {
        error = std::string(kBarrel) + " did not instantiate";
        return false;
      }
      controllers_.push_back(barrel->get_component<destruction::PhysicsController>());
      wholes_.push_back(barrel->child(0)->get_component<destruction::PhysicsController_DL0>());
      if (!controllers_.back() || !wholes_.back()) {
        error = std::string(kBarrel) + " has no controller or no level-0 piece";
        return false;
      }
    }
    load_seconds_ = seconds_since(start);
    debris_.reserve(static_cast<size_t>(barrels) * kDebrisPerBarrel * 2);
    pieces_.reserve(static_cast<size_t>(barrels) * kPiecesPerBarrel * 2);
    return true;
  }

  // Lets every barrel's breakage run down to the debris.
  void prepare_break() {
    for (destruction::PhysicsController* c : controllers_) c->breakThoughLevel = 2;
  }

  void frame() { world_->step_frame(kFrame); }
  void break_all() {
    for (destruction::PhysicsController_DL0* whole : wholes_) whole->breakObject(true);
  }
  int loose_debris() {
    debris_.clear();
    world_->find_all(debris_);
    return static_cast<int>(debris_.size());
  }
  int expected_debris() const { return barrels_ * kDebrisPerBarrel; }

  // The loose pieces' bodies, and how many of them Bullet has put to sleep.
  int pieces(int* asleep) {
    pieces_.clear();
    world_->find_all(pieces_);
    int n = 0;
    int sleeping = 0;
    for (destruction::PhysicsController_Child* p : pieces_) {
      const engine::RigidBody* b = p->object().get_component<engine::RigidBody>();
      if (!b || b->is_kinematic) continue;
      ++n;
      if (b->is_sleeping()) ++sleeping;
    }
    if (asleep) *asleep = sleeping;
    return n;
  }

  // Tears the room down as a scene load would, with the clock stopped so that the frame does
  // nothing else of note; the time of that frame.
  double unload() {
    world_->set_time_scale(0.0f);
    world_->step_frame(kFrame);
    std::vector<engine::Object*> roots = world_->roots();
    const Clock::time_point start = Clock::now();
    for (engine::Object* r : roots) world_->destroy(*r);
    world_->step_frame(kFrame);
    return seconds_since(start);
  }

  engine::World& world() { return *world_; }
  double load_seconds() const { return load_seconds_; }

 private:
  int barrels_ = 0;
  std::unique_ptr<engine::World> world_;
  std::vector<destruction::PhysicsController*> controllers_;
  std::vector<destruction::PhysicsController_DL0*> wholes_;
  std::vector<destruction::PhysicsController_DL3*> debris_;
  std::vector<destruction::PhysicsController_Child*> pieces_;
  double load_seconds_ = 0.0;
};

bool load_or_skip(BarrelRoom& room, int barrels, benchmark::State& state) {
  std::string error;
  if (room.load(barrels, error)) return true;
  state.SkipWithError(error.c_str());
  return false;
}

int broadphase_pairs(engine::World& world) {
  return engine::PhysicsWorld::of(world)
      .bullet()
      .getBroadphase()
      ->getOverlappingPairCache()
      ->getNumOverlappingPairs();
}

struct Cascade {
  double busiest_frame = 0.0;
  int busiest_frame_index = 0;
  long busiest_page_faults = 0;
  uint64_t news = 0;
  uint64_t bullet_requests = 0;
  uint64_t bullet_system = 0;
  int frames = 0;
  int debris = 0;
  int most_pairs = 0;
  // The peer's steps, one after each frame of the cascade, when it was given one.
  std::array<double, kMostCascadeFrames> peer_steps{};
  int peer_step_count = 0;
};

// One frame of the cascade, apart so that a profiler can collect it alone
// (valgrind --tool=callgrind --toggle-collect='*cascade_frame*'); the frame BM_Cascade is told
// to single out runs through profiled_cascade_frame instead.
[[gnu::noinline]] void cascade_frame(BarrelRoom& room, int f) {
  if (f == 0) room.break_all();
  room.frame();
}
[[gnu::noinline]] void profiled_cascade_frame(BarrelRoom& room, int f) {
  // Different from cascade_frame, so that the compiler does not fold the two into one.
  static volatile int profiled = 0;
  profiled = profiled + 1;
  if (f == 0) room.break_all();
  room.frame();
}

class RawWorld;
void raw_timed_step(RawWorld& raw);

// Breaks every barrel in one frame and runs frames until the last level-2 piece has let its
// debris go: that frame holds the last break. With a peer, one step of it is timed after each
// frame; what it allocates is left out of the cascade's counts.
Cascade break_all_down(BarrelRoom& room, int profiled_frame = -1, RawWorld* peer = nullptr) {
  Cascade c;
  // DESTRUCTION_BENCH_TRACE=1 prints where each allocation of a cascade comes from.
  const counting_new::Trace trace(std::getenv("DESTRUCTION_BENCH_TRACE") != nullptr);
  // DESTRUCTION_BENCH_FRAME_TRACE=1 prints every cascade frame: its time, pairs and bodies.
  const bool frame_trace = std::getenv("DESTRUCTION_BENCH_FRAME_TRACE") != nullptr;
  Allocations peers{0, 0, 0};
  const Allocations before;
  for (int f = 0; f < kMostCascadeFrames && c.debris < room.expected_debris(); ++f) {
    rusage before_faults{};
    getrusage(RUSAGE_SELF, &before_faults);
    const Clock::time_point start = Clock::now();
    if (f == profiled_frame) {
      profiled_cascade_frame(room, f);
    } else {
      cascade_frame(room, f);
    }
    const double took = seconds_since(start);
    rusage after_faults{};
    getrusage(RUSAGE_SELF, &after_faults);
    if (frame_trace) {
      std::fprintf(stderr, "cascade frame %d: %.3f ms, %d pairs, %d bodies\n", f, took * 1e3,
                   broadphase_pairs(room.world()),
                   engine::PhysicsWorld::of(room.world()).bullet().getNumCollisionObjects());
    }
    if (took > c.busiest_frame) {
      c.busiest_frame = took;
      c.busiest_frame_index = f;
      c.busiest_page_faults = after_faults.ru_minflt - before_faults.ru_minflt;
    }
    ++c.frames;
    c.most_pairs = std::max(c.most_pairs, broadphase_pairs(room.world()));
    c.debris = room.loose_debris();
    if (peer) {
      const Allocations peer_before;
      const Clock::time_point peer_start = Clock::now();
      raw_timed_step(*peer);
      c.peer_steps[c.peer_step_count++] = seconds_since(peer_start);
      const Allocations peer_after;
      peers.news += peer_after.news - peer_before.news;
      peers.bullet_requests += peer_after.bullet_requests - peer_before.bullet_requests;
      peers.bullet_system += peer_after.bullet_system - peer_before.bullet_system;
    }
  }
  const Allocations after;
  c.news = after.news - before.news - peers.news;
  c.bullet_requests = after.bullet_requests - before.bullet_requests - peers.bullet_requests;
  c.bullet_system = after.bullet_system - before.bullet_system - peers.bullet_system;
  return c;
}

// Bullet's convex hull standing on a hull's points, as the layer's hull shape does, with the
// margin the layer gives it (engine::physics_detail::HullShape).
class BulletsHull final : public btConvexHullShape {
 public:
  BulletsHull(const engine::physics_detail::CollisionHull& hull, const btVector3& scaling,
              btScalar min_margin)
      : btConvexHullShape(&hull.points[0].x(), 1, sizeof(btVector3)) {
    const int count = hull.points.size();
    m_unscaledPoints.initializeFromBuffer(const_cast<btVector3*>(&hull.points[0]), count, count);
    setLocalScaling(scaling);
    setMargin(
        std::max(hull.margin * std::min({scaling.x(), scaling.y(), scaling.z()}), min_margin));
    // The bounds Bullet keeps, worked out again with the margin just given.
    recalcLocalAabb();
  }
};

// A raw Bullet world of its own making, with the layer's floor.
class RawWorld {
 public:
  RawWorld()
      : dispatcher_(&configuration_),
        dynamics_(&dispatcher_, &broadphase_, &solver_, &configuration_) {
    dynamics_.setGravity(btVector3(0, engine::PhysicsWorld::kDefaultGravity, 0));
    dynamics_.setForceUpdateAllAabbs(false);
    auto shape = std::make_unique<btBoxShape>(btVector3(30.0f, 0.5f, 30.0f));
    auto body = std::make_unique<btRigidBody>(
        btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, shape.get()));
    body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
    body->setFriction(0.6f);
    dynamics_.addRigidBody(body.get());
    shapes_.push_back(std::move(shape));
    bodies_.push_back(std::move(body));
  }
  ~RawWorld() {
    for (auto& b : bodies_) dynamics_.removeRigidBody(b.get());
  }

  // The shape a piece's body collides as: the same points, margin and scaling as the layer
  // gives it, so that the two worlds simulate the same pieces; and, as in the layer, the bodies
  // of one mesh read one copy of its points. Everything else is Bullet's own hull: its search
  // for the furthest point, its bounds. This is the world the layer is measured against.
  std::unique_ptr<btCollisionShape> hull_of(const engine::RigidBody& b) {
    const auto* mesh = b.object().get_component<engine::MeshCollider>();
    const engine::Vec3 s = b.object().lossy_scale();
    if (mesh && mesh->mesh) {
      auto& hull = hulls_[mesh->mesh];
      if (!hull) {
        // A mesh that spans no volume leaves the hull without points.
        hull = std::make_unique<engine::physics_detail::CollisionHull>();
        engine::physics_detail::build_collision_hull(mesh->mesh->vertices.data(),
                                                     mesh->mesh->vertices.size(), *hull);
      }
      if (hull->points.size() > 0) {
        return std::make_unique<BulletsHull>(*hull, btVector3(s.x, s.y, s.z), 1e-3f);
      }
    }
    return std::make_unique<btBoxShape>(btVector3(0.05f, 0.05f, 0.05f));
  }

  btRigidBody& add(std::unique_ptr<btCollisionShape> shape, float mass) {
    btVector3 inertia(0, 0, 0);
    shape->calculateLocalInertia(mass, inertia);
    auto body = std::make_unique<btRigidBody>(
        btRigidBody::btRigidBodyConstructionInfo(mass, nullptr, shape.get(), inertia));
    shapes_.push_back(std::move(shape));
    bodies_.push_back(std::move(body));
    return *bodies_.back();
  }
  void enter(btRigidBody& body) { dynamics_.addRigidBody(&body); }

  void set_iterations(int n) { dynamics_.getSolverInfo().m_numIterations = std::max(1, n); }
  void step() { dynamics_.stepSimulation(kPhysicsStep, 0); }
  // The engine's fixed steps for one frame of `dt`.
  void frame(double dt) {
    for (accumulated_ += dt; accumulated_ >= kPhysicsStep; accumulated_ -= kPhysicsStep) step();
  }
  size_t body_count() const { return bodies_.size(); }

 private:
  btDefaultCollisionConfiguration configuration_;
  btCollisionDispatcher dispatcher_;
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld dynamics_;
  // Declared before the shapes that read them, so they go after.
  std::unordered_map<const engine::Mesh*, std::unique_ptr<engine::physics_detail::CollisionHull>>
      hulls_;
  std::vector<std::unique_ptr<btCollisionShape>> shapes_;
  std::vector<std::unique_ptr<btRigidBody>> bodies_;
  double accumulated_ = 0.0;
};

// Apart for a profiler, as cascade_frame.
[[gnu::noinline]] void raw_timed_step(RawWorld& raw) {
  raw.step();
}

// The room's loose bodies into `raw`, each alone on the floor a little apart from the next and
// kept awake, landed: what stepping that many pieces costs with nothing touching.
void spread_bodies(engine::World& world, RawWorld& raw) {
  raw.set_iterations(engine::PhysicsWorld::of(world).solver_iterations());
  std::vector<engine::RigidBody*> bodies;
  world.find_all(bodies);
  int placed = 0;
  const int side =
      std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(bodies.size())))));
  for (engine::RigidBody* b : bodies) {
    if (b->is_kinematic) continue;
    btRigidBody& body = raw.add(raw.hull_of(*b), b->mass);
    const float x = (placed % side - side * 0.5f) * 0.6f;
    const float z = (placed / side - side * 0.5f) * 0.6f;
    body.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(x, 0.15f, z)));
    body.setFriction(0.6f);
    body.forceActivationState(DISABLE_DEACTIVATION);
    raw.enter(body);
    ++placed;
  }
  // Let them land before timing.
  for (int i = 0; i < 20; ++i) raw.step();
}

// One raw Bullet step of the room's loose bodies spread apart, the median of kRawSteps steps
// in a row.
double raw_spread_step(engine::World& world) {
  RawWorld raw;
  spread_bodies(world, raw);
  std::vector<double> steps;
  for (int i = 0; i < kRawSteps; ++i) {
    const Clock::time_point start = Clock::now();
    raw_timed_step(raw);
    steps.push_back(seconds_since(start));
  }
  return median(steps);
}

struct Heap {
  double sleep_seconds = -1.0;  // negative: not every piece slept within the wait
  int pieces = 0;
  int awake = 0;
  int asleep_in_air = 0;  // bodies asleep with no contact point once all sleep
  double pairs_per_piece = 0.0;
  double asleep_frame = 0.0;
};

// What kind of thing a body of the room is, for the settle trace.
const char* kind_of(const engine::Object& o) {
  if (o.get_component<destruction::PhysicsController_DL3>()) return "debris";
  if (o.get_component<destruction::PhysicsController_DL2>()) return "level-2";
  if (o.get_component<destruction::PhysicsController_DL1>()) return "level-1";
  if (o.get_component<destruction::PhysicsController_DL0>()) return "whole";
  if (o.get_component<destruction::Cargo>()) return "cargo";
  return "other";
}

// How many of the room's dynamic bodies, awake or asleep, touch nothing (have no contact point
// with anything): in flight, or, asleep, frozen in the air. `print` lists the heights of those.
int in_flight(engine::World& world, bool asleep, bool print = false) {
  btDiscreteDynamicsWorld& bullet = engine::PhysicsWorld::of(world).bullet();
  btCollisionObjectArray& objects = bullet.getCollisionObjectArray();
  std::vector<char> touching(objects.size(), 0);
  btDispatcher& d = *bullet.getDispatcher();
  for (int i = 0; i < d.getNumManifolds(); ++i) {
    const btPersistentManifold* m = d.getManifoldByIndexInternal(i);
    if (m->getNumContacts() == 0) continue;
    for (const btCollisionObject* o : {m->getBody0(), m->getBody1()}) {
      const int at = o->getWorldArrayIndex();
      if (at >= 0 && at < objects.size()) touching[at] = 1;
    }
  }
  int n = 0;
  for (int i = 0; i < objects.size(); ++i) {
    const btRigidBody* b = btRigidBody::upcast(objects[i]);
    if (!b || b->isStaticOrKinematicObject() || touching[i]) continue;
    if ((b->getActivationState() == ISLAND_SLEEPING) != asleep) continue;
    ++n;
    if (print) {
      std::printf("  touching nothing at y %.3f\n", b->getWorldTransform().getOrigin().y());
    }
  }
  return n;
}

// DESTRUCTION_BENCH_SETTLE_TRACE=1: every quarter second of the settle, how many bodies are
// awake, and the slowest of them to rest: their kind, speeds against their thresholds, height,
// slow time so far and how many bodies share their island.
void trace_settle(engine::World& world, int frame) {
  btDiscreteDynamicsWorld& bullet = engine::PhysicsWorld::of(world).bullet();
  btCollisionObjectArray& objects = bullet.getCollisionObjectArray();
  std::vector<int> island_size;
  for (int i = 0; i < objects.size(); ++i) {
    const int tag = objects[i]->getIslandTag();
    if (tag < 0) continue;
    if (tag >= static_cast<int>(island_size.size())) island_size.resize(tag + 1, 0);
    ++island_size[tag];
  }
  struct Awake {
    const btRigidBody* body;
    const engine::Object* object;
  };
  std::vector<Awake> awake;
  for (int i = 0; i < objects.size(); ++i) {
    const btRigidBody* b = btRigidBody::upcast(objects[i]);
    if (!b || b->isStaticOrKinematicObject() || b->getActivationState() == ISLAND_SLEEPING) {
      continue;
    }
    const auto* a = static_cast<const engine::PhysicsWorld::Actor*>(b->getUserPointer());
    if (!a || a->kind != engine::PhysicsWorld::Actor::Kind::Body) continue;
    awake.push_back({b, static_cast<const engine::PhysicsWorld::BodyState*>(a)->object});
  }
  int never_calm = 0;
  for (const Awake& a : awake) never_calm += a.body->getActivationState() == ACTIVE_TAG;
  const int flying = in_flight(world, false);
  const int asleep_flying = in_flight(world, true);
  std::printf(
      "settle t=%.2f s: %zu awake, %d not yet calm since woken, %d awake in flight, %d asleep "
      "touching nothing\n",
      frame * kFrame, awake.size(), never_calm, flying, asleep_flying);
  // The ones furthest from sleeping first: the least slow time.
  std::sort(awake.begin(), awake.end(), [](const Awake& x, const Awake& y) {
    const bool xa = x.body->getActivationState() == ACTIVE_TAG;
    const bool ya = y.body->getActivationState() == ACTIVE_TAG;
    if (xa != ya) return xa;
    return x.body->getDeactivationTime() < y.body->getDeactivationTime();
  });
  for (size_t i = 0; i < std::min<size_t>(awake.size(), 6); ++i) {
    const btRigidBody& b = *awake[i].body;
    const int tag = b.getIslandTag();
    std::printf(
        "  %-7s %-20s state %d  v %.3f/%.2f (vy %+.3f)  w %.3f/%.2f  y %.3f  slow %.2f  "
        "island %d  %p\n",
        awake[i].object ? kind_of(*awake[i].object) : "?",
        awake[i].object ? awake[i].object->name().c_str() : "?", b.getActivationState(),
        b.getLinearVelocity().length(), b.getLinearSleepingThreshold(), b.getLinearVelocity().y(),
        b.getAngularVelocity().length(), b.getAngularSleepingThreshold(),
        b.getWorldTransform().getOrigin().y(), b.getDeactivationTime(),
        tag >= 0 && tag < static_cast<int>(island_size.size()) ? island_size[tag] : 0,
        static_cast<const void*>(&b));
  }
}

// A frame of the heap once every piece sleeps, apart so that a profiler can count it alone
// (valgrind --tool=callgrind --toggle-collect='*asleep_frame*').
[[gnu::noinline]] void asleep_frame(BarrelRoom& room) {
  room.frame();
}

// From the last break on: frames until every loose piece sleeps, then the steady frame.
Heap settle(BarrelRoom& room) {
  Heap h;
  const bool trace = std::getenv("DESTRUCTION_BENCH_SETTLE_TRACE") != nullptr;
  for (int f = 1; f <= kMostSettleFrames; ++f) {
    room.frame();
    if (trace && f % 15 == 0) trace_settle(room.world(), f);
    int asleep = 0;
    h.pieces = room.pieces(&asleep);
    h.awake = h.pieces - asleep;
    if (h.awake == 0) {
      h.asleep_in_air = in_flight(room.world(), true, trace);
      if (trace) {
        std::printf("all asleep at %.2f s, %d of them touching nothing\n", f * kFrame,
                    h.asleep_in_air);
      }
      h.sleep_seconds = f * kFrame;
      break;
    }
  }
  h.pairs_per_piece =
      h.pieces > 0 ? static_cast<double>(broadphase_pairs(room.world())) / h.pieces : 0.0;
  std::vector<double> frames;
  for (int i = 0; i < kSteadyFrames; ++i) {
    const Clock::time_point start = Clock::now();
    asleep_frame(room);
    frames.push_back(seconds_since(start));
  }
  h.asleep_frame = median(frames);
  return h;
}

void BM_Barrels(benchmark::State& state) {
  engine::Log::set_echo(false);
  const int barrels = static_cast<int>(state.range(0));
  std::vector<double> busiest, raw, raw_row, ratio, ratio_row, asleep, unload;
  double worst_sleep = 0.0;
  bool all_slept = true;
  Cascade sum;
  Heap last;
  int awake_at_end = 0;
  int asleep_in_air = 0;
  for (auto _ : state) {
    // The peer: the pieces a twin room lies in after its cascade, spread apart.
    auto peer = std::make_unique<RawWorld>();
    int peer_pieces = 0;
    {
      BarrelRoom twin;
      if (!load_or_skip(twin, barrels, state)) return;
      twin.prepare_break();
      for (int i = 0; i < 10; ++i) twin.frame();
      break_all_down(twin);
      spread_bodies(twin.world(), *peer);
      peer_pieces = twin.pieces(nullptr);
    }
    BarrelRoom room;
    if (!load_or_skip(room, barrels, state)) return;
    room.prepare_break();
    // The governor measures its first frame rate, and every piece starts.
    for (int i = 0; i < 10; ++i) room.frame();
    const Cascade c = break_all_down(room, -1, peer.get());
    if (c.debris != room.expected_debris()) {
      const std::string why = "the cascade stopped at " + std::to_string(c.debris) + " debris";
      state.SkipWithError(why.c_str());
      return;
    }
    if (room.pieces(nullptr) != peer_pieces) {
      const std::string why = "the twin room was left with " + std::to_string(peer_pieces) +
                              " pieces, this one with " + std::to_string(room.pieces(nullptr));
      state.SkipWithError(why.c_str());
      return;
    }
    peer.reset();
    const double raw_step =
        median(std::vector<double>(c.peer_steps.begin(), c.peer_steps.begin() + c.peer_step_count));
    const double raw_in_a_row = raw_spread_step(room.world());
    const Heap h = settle(room);
    busiest.push_back(c.busiest_frame);
    raw.push_back(raw_step);
    raw_row.push_back(raw_in_a_row);
    ratio.push_back(raw_step > 0.0 ? c.busiest_frame / raw_step : 0.0);
    ratio_row.push_back(raw_in_a_row > 0.0 ? c.busiest_frame / raw_in_a_row : 0.0);
    asleep.push_back(h.asleep_frame);
    if (h.sleep_seconds < 0.0) {
      all_slept = false;
      awake_at_end = std::max(awake_at_end, h.awake);
    }
    worst_sleep = std::max(worst_sleep, h.sleep_seconds);
    asleep_in_air = std::max(asleep_in_air, h.asleep_in_air);
    sum.news = std::max(sum.news, c.news);
    sum.bullet_requests = std::max(sum.bullet_requests, c.bullet_requests);
    sum.bullet_system = std::max(sum.bullet_system, c.bullet_system);
    sum.most_pairs = std::max(sum.most_pairs, c.most_pairs);
    sum.frames = std::max(sum.frames, c.frames);
    last = h;
    unload.push_back(room.unload());
    state.SetIterationTime(c.busiest_frame);
  }
  auto ms = [](double s) { return s * 1e3; };
  state.counters["pieces"] = last.pieces;
  state.counters["busiest_min_ms"] = ms(*std::min_element(busiest.begin(), busiest.end()));
  state.counters["busiest_median_ms"] = ms(median(busiest));
  // The peer stepped between the cascade's frames; and stepped kRawSteps times in a row after
  // the cascade, its memory warm, as a second reading.
  state.counters["raw_spread_step_ms"] = ms(median(raw));
  state.counters["busiest_to_raw_min"] = *std::min_element(ratio.begin(), ratio.end());
  state.counters["busiest_to_raw_median"] = median(ratio);
  state.counters["raw_in_a_row_step_ms"] = ms(median(raw_row));
  state.counters["busiest_to_raw_in_a_row_median"] = median(ratio_row);
  state.counters["cascade_frames"] = sum.frames;
  state.counters["most_pairs"] = sum.most_pairs;
  state.counters["pairs_per_piece_at_rest"] = last.pairs_per_piece;
  // -1 when some piece was still awake after kMostSettleFrames.
  state.counters["all_asleep_s"] = all_slept ? worst_sleep : -1.0;
  state.counters["awake_after_wait"] = awake_at_end;
  // Bodies asleep touching nothing once every piece sleeps, the most of the three: frozen in
  // the air.
  state.counters["asleep_in_air"] = asleep_in_air;
  state.counters["asleep_frame_ms"] = ms(median(asleep));
  state.counters["unload_ms"] = ms(median(unload));
  state.counters["news_in_cascade"] = static_cast<double>(sum.news);
  state.counters["bullet_requests_in_cascade"] = static_cast<double>(sum.bullet_requests);
  state.counters["bullet_mallocs_in_cascade"] = static_cast<double>(sum.bullet_system);
  // The layer's heap for Bullet over the run so far: what it took from the system, and the most
  // of it in use at once.
  const engine::physics_detail::BulletHeapStats heap = engine::physics_detail::BulletHeap::stats();
  state.counters["bullet_heap_reserved_mb"] = static_cast<double>(heap.reserved) / 1e6;
  state.counters["bullet_heap_peak_mb"] = static_cast<double>(heap.peak_in_use) / 1e6;
}

// Where every body of the room is, as one number: the sum of a hash of each body's placement
// bits and name, so that the order in which bodies are found does not matter. A change meant to
// leave the simulation as it was shows the same number (kept to 52 bits, so that a counter
// holds it exactly).
double placement_hash(engine::World& world) {
  std::vector<engine::RigidBody*> bodies;
  world.find_all(bodies);
  uint64_t sum = 0;
  for (const engine::RigidBody* b : bodies) {
    const engine::Vec3 p = b->position();
    const engine::Quat q = b->rotation();
    const float bits[] = {p.x, p.y, p.z, q.w, q.x, q.y, q.z};
    uint64_t h = 1469598103934665603ull;
    for (char c : b->object().name()) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    for (float f : bits) {
      uint32_t u = 0;
      std::memcpy(&u, &f, sizeof u);
      h = (h ^ u) * 1099511628211ull;
    }
    sum += h;
  }
  return static_cast<double>(sum & ((uint64_t{1} << 52) - 1));
}

// The cascade alone, for profiling it: load, break, run down to the debris, then one raw step
// of as many pieces spread apart (raw_timed_step), then two seconds of the heap settling, after
// which the placement of every body is summed up (placement_hash). The second argument names
// the frame that runs through profiled_cascade_frame.
void BM_Cascade(benchmark::State& state) {
  engine::Log::set_echo(false);
  const int barrels = static_cast<int>(state.range(0));
  const int profiled = static_cast<int>(state.range(1));
  for (auto _ : state) {
    BarrelRoom room;
    if (!load_or_skip(room, barrels, state)) return;
    room.prepare_break();
    for (int i = 0; i < 10; ++i) room.frame();
    const Cascade c = break_all_down(room, profiled);
    const double raw_step = raw_spread_step(room.world());
    for (int i = 0; i < 120; ++i) room.frame();
    state.counters["placement_hash"] = placement_hash(room.world());
    state.SetIterationTime(c.busiest_frame);
    state.counters["busiest_ms"] = c.busiest_frame * 1e3;
    state.counters["raw_spread_step_ms"] = raw_step * 1e3;
    state.counters["busiest_frame_index"] = c.busiest_frame_index;
    state.counters["busiest_page_faults"] = static_cast<double>(c.busiest_page_faults);
    state.counters["news_in_cascade"] = static_cast<double>(c.news);
    state.counters["bullet_requests_in_cascade"] = static_cast<double>(c.bullet_requests);
  }
}

// The unload of a room just after its cascade, for profiling it alone
// (valgrind --tool=callgrind --toggle-collect='*profiled_unload*'); BM_Barrels times it too.
[[gnu::noinline]] double profiled_unload(BarrelRoom& room) {
  return room.unload();
}

void BM_UnloadAfterCascade(benchmark::State& state) {
  engine::Log::set_echo(false);
  for (auto _ : state) {
    BarrelRoom room;
    if (!load_or_skip(room, static_cast<int>(state.range(0)), state)) return;
    room.prepare_break();
    for (int i = 0; i < 10; ++i) room.frame();
    break_all_down(room);
    for (int i = 0; i < 30; ++i) room.frame();
    const double took = profiled_unload(room);
    state.SetIterationTime(took);
    state.counters["unload_ms"] = took * 1e3;
  }
}

void BM_LoadBarrelRoom(benchmark::State& state) {
  engine::Log::set_echo(false);
  double total = 0.0;
  for (auto _ : state) {
    BarrelRoom room;
    if (!load_or_skip(room, 20, state)) return;
    total += room.load_seconds();
    state.SetIterationTime(room.load_seconds());
  }
  state.counters["us_per_piece"] =
      total * 1e6 / (static_cast<double>(state.iterations()) * 20 * kPiecesPerBarrel);
}

// A raw Bullet world with one body for each loose piece of the room, as it lies now: the same
// hull, mass, material, damping, sleeping thresholds, placement, motion and activation.
class RawCopy {
 public:
  explicit RawCopy(engine::World& world) {
    engine::PhysicsWorld& physics = engine::PhysicsWorld::of(world);
    raw_.set_iterations(physics.solver_iterations());
    btDiscreteDynamicsWorld& layer = physics.bullet();
    for (int i = 0; i < layer.getNumCollisionObjects(); ++i) {
      btRigidBody* from = btRigidBody::upcast(layer.getCollisionObjectArray()[i]);
      if (!from || from->isStaticOrKinematicObject()) continue;
      auto* a = static_cast<engine::PhysicsWorld::Actor*>(from->getUserPointer());
      if (!a || a->kind != engine::PhysicsWorld::Actor::Kind::Body) continue;
      const engine::RigidBody* component =
          static_cast<engine::PhysicsWorld::BodyState*>(a)->component;
      if (!component) continue;
      btRigidBody& to = raw_.add(raw_.hull_of(*component), component->mass);
      to.setWorldTransform(from->getWorldTransform());
      to.setLinearVelocity(from->getLinearVelocity());
      to.setAngularVelocity(from->getAngularVelocity());
      to.setFriction(from->getFriction());
      to.setRestitution(from->getRestitution());
      to.setDamping(from->getLinearDamping(), from->getAngularDamping());
      to.setSleepingThresholds(from->getLinearSleepingThreshold(),
                               from->getAngularSleepingThreshold());
      to.setDeactivationTime(from->getDeactivationTime());
      raw_.enter(to);
      to.forceActivationState(from->getActivationState());
    }
  }
  size_t body_count() const { return raw_.body_count() - 1; }
  void frame(double dt) { raw_.frame(dt); }

 private:
  RawWorld raw_;
};

// The loose heap from just after the last break for three seconds, against a raw copy of it
// stepped frame by frame alongside.
void BM_LooseHeapAgainstRawBullet(benchmark::State& state) {
  engine::Log::set_echo(false);
  BarrelRoom room;
  if (!load_or_skip(room, 20, state)) return;
  room.prepare_break();
  for (int i = 0; i < 10; ++i) room.frame();
  const Cascade c = break_all_down(room);
  if (c.debris != room.expected_debris()) {
    state.SkipWithError("the cascade did not run down to the debris");
    return;
  }
  for (int i = 0; i < 3; ++i) room.frame();
  RawCopy raw(room.world());
  double ours = 0.0;
  double theirs = 0.0;
  const uint64_t news = g_new_calls.load();
  uint64_t raw_news = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    room.frame();
    const double frame = seconds_since(start);
    ours += frame;
    state.SetIterationTime(frame);
    const uint64_t before_raw = g_new_calls.load();
    start = Clock::now();
    raw.frame(kFrame);
    theirs += seconds_since(start);
    raw_news += g_new_calls.load() - before_raw;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["loose_bodies"] = static_cast<double>(raw.body_count());
  state.counters["raw_bullet_us"] = theirs * 1e6 / n;
  state.counters["ratio_to_raw"] = theirs > 0.0 ? ours / theirs : 0.0;
  state.counters["news_per_frame"] = static_cast<double>(g_new_calls.load() - news - raw_news) / n;
}

}  // namespace

BENCHMARK(BM_Barrels)
    ->ArgName("barrels")
    ->Arg(1)
    ->Arg(5)
    ->Arg(10)
    ->Arg(20)
    ->Arg(40)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cascade)
    ->ArgNames({"barrels", "profiled_frame"})
    ->Args({5, 13})
    ->Args({20, 13})
    ->Args({40, 13})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnloadAfterCascade)
    ->ArgName("barrels")
    ->Arg(20)
    ->Arg(40)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBarrelRoom)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
// 180 frames: the three seconds in which the heap is to settle.
BENCHMARK(BM_LooseHeapAgainstRawBullet)
    ->UseManualTime()
    ->Iterations(180)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
