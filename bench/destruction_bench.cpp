// A room of 20 barrels, each made ahead of time at load as 1 + 8 + 32 + 96 pieces:
//  - load: the time to instantiate the room, per piece made;
//  - forced break: all 20 broken in one frame with the break-through level at 2, so that every
//    barrel runs down to its debris; the busiest frame of the cascade and the heap allocations
//    from the first break to the last, with the break effects (dust, sounds) on and off;
//  - loose: the steady frame once every piece lies loose, against a raw Bullet world holding the
//    same bodies in the same state, stepped alongside in the same run.
// Heap allocations are counted by replacing the global operator new, and Bullet's allocator, in
// this binary.

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/counting_bullet.h"
#include "bench/counting_new.h"
#include "destruction/control/fps_controller_singleton.h"
#include "destruction/control/physics_controller.h"
#include "destruction/pieces/physics_controller_dl0.h"
#include "destruction/pieces/physics_controller_dl3.h"
#include "destruction/register_destruction_components.h"
#include "engine/content/loader.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/register_engine_components.h"

namespace {

constexpr const char* kBarrel = "templates/destruction/barrel.json";
constexpr int kBarrels = 20;
constexpr int kPiecesPerBarrel = 1 + 8 + 32 + 96;
constexpr int kDebrisPerBarrel = 96;
constexpr double kFrame = 1.0 / 60.0;
constexpr float kPhysicsStep = 0.02f;

using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

engine::Registry& registry() {
  static engine::Registry* r = [] {
    auto* reg = new engine::Registry;
    engine::register_engine_components(*reg);
    if (!reg->find("RigidBody")) engine::register_physics_components(*reg);
    destruction::register_destruction_components(*reg);
    return reg;
  }();
  return *r;
}

// The floor and the 20 barrels, five by four, a hand's width apart.
class BarrelRoom {
 public:
  bool load(std::string& error) {
    world_ = std::make_unique<engine::World>(registry());
    if (!engine::content::load_content_folder(*world_, DESTRUCTION_BENCH_CONTENT_DIR, error)) {
      return false;
    }
    engine::Object& floor = world_->create_object("Floor");
    floor.set_position(engine::Vec3(0.0f, -0.5f, 0.0f));
    floor.add_component<engine::BoxCollider>()->size = engine::Vec3(40.0f, 1.0f, 40.0f);

    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kBarrels; ++i) {
      const engine::Vec3 at((i % 5 - 2) * 0.8f, 0.0f, (i / 5 - 1.5f) * 0.8f);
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
    debris_.reserve(kBarrels * kDebrisPerBarrel * 2);
    return true;
  }

  // Lets every barrel's breakage run down to the debris, optionally without dust and sounds.
  void prepare_break(bool effects) {
    for (destruction::PhysicsController* c : controllers_) {
      c->breakThoughLevel = 2;
      if (!effects) {
        c->playDL0ParticleSystem = c->playDL1ParticleSystem = c->playDL2ParticleSystem = false;
        c->playDL0BreakSound = c->playDL1BreakSound = c->playDL2BreakSound = false;
      }
    }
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

  engine::World& world() { return *world_; }
  double load_seconds() const { return load_seconds_; }

 private:
  std::unique_ptr<engine::World> world_;
  std::vector<destruction::PhysicsController*> controllers_;
  std::vector<destruction::PhysicsController_DL0*> wholes_;
  std::vector<destruction::PhysicsController_DL3*> debris_;
  double load_seconds_ = 0.0;
};

bool load_or_skip(BarrelRoom& room, benchmark::State& state) {
  std::string error;
  if (room.load(error)) return true;
  state.SkipWithError(error.c_str());
  return false;
}

void BM_LoadBarrelRoom(benchmark::State& state) {
  engine::Log::set_echo(false);
  double total = 0.0;
  for (auto _ : state) {
    BarrelRoom room;
    if (!load_or_skip(room, state)) return;
    total += room.load_seconds();
    state.SetIterationTime(room.load_seconds());
  }
  state.counters["us_per_piece"] =
      total * 1e6 / (static_cast<double>(state.iterations()) * kBarrels * kPiecesPerBarrel);
  state.counters["pieces"] = kBarrels * kPiecesPerBarrel;
}

struct Cascade {
  double busiest_frame = 0.0;
  int busiest_frame_index = 0;
  uint64_t news = 0;
  uint64_t bullet_allocations = 0;
  int frames = 0;
  int debris = 0;
  // The most broadphase pairs Bullet held after any frame of the cascade: pieces whose boxes
  // overlap cost a pair each, and every pair past the pools' sizes costs heap.
  int most_pairs = 0;
};

int broadphase_pairs(engine::World& world) {
  return engine::PhysicsWorld::of(world)
      .bullet()
      .getBroadphase()
      ->getOverlappingPairCache()
      ->getNumOverlappingPairs();
}

// Breaks all 20 in one frame and runs frames until the last level-2 piece has let its debris go.
Cascade break_all_down(BarrelRoom& room) {
  Cascade c;
  const int expected = kBarrels * kDebrisPerBarrel;
  const uint64_t news = g_new_calls.load();
  const uint64_t bullet = g_bullet_allocations.load();
  for (int f = 0; f < 120 && c.debris < expected; ++f) {
    const Clock::time_point start = Clock::now();
    if (f == 0) room.break_all();
    room.frame();
    const double took = seconds_since(start);
    if (took > c.busiest_frame) {
      c.busiest_frame = took;
      c.busiest_frame_index = f;
    }
    ++c.frames;
    c.most_pairs = std::max(c.most_pairs, broadphase_pairs(room.world()));
    c.debris = room.loose_debris();
  }
  c.news = g_new_calls.load() - news;
  c.bullet_allocations = g_bullet_allocations.load() - bullet;
  return c;
}

void BM_ForcedBreakOfAllBarrels(benchmark::State& state) {
  engine::Log::set_echo(false);
  const bool effects = state.range(0) != 0;
  Cascade sum;
  double after_ms = 0.0;
  for (auto _ : state) {
    BarrelRoom room;
    if (!load_or_skip(room, state)) return;
    room.prepare_break(effects);
    // The governor measures its first frame rate, and every piece starts.
    for (int i = 0; i < 10; ++i) room.frame();
    const Cascade c = break_all_down(room);
    if (c.debris != kBarrels * kDebrisPerBarrel) {
      const std::string why = "the cascade stopped at " + std::to_string(c.debris) + " debris";
      state.SkipWithError(why.c_str());
      return;
    }
    state.SetIterationTime(c.busiest_frame);
    sum.busiest_frame = std::max(sum.busiest_frame, c.busiest_frame);
    sum.busiest_frame_index = c.busiest_frame_index;
    sum.most_pairs = std::max(sum.most_pairs, c.most_pairs);
    // The physics step after the last break is the first to collide every piece of debris; it
    // is outside the window counted above, but a player sees it. At 60 frames a second against
    // 0.02 s steps, one of the next two frames steps.
    for (int i = 0; i < 2; ++i) {
      const Clock::time_point start = Clock::now();
      room.frame();
      after_ms = std::max(after_ms, seconds_since(start) * 1e3);
    }
    sum.news += c.news;
    sum.bullet_allocations += c.bullet_allocations;
    sum.frames += c.frames;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["news_first_to_last_break"] = static_cast<double>(sum.news) / n;
  state.counters["bullet_allocs_first_to_last_break"] =
      static_cast<double>(sum.bullet_allocations) / n;
  state.counters["cascade_frames"] = sum.frames / n;
  state.counters["busiest_frame_ms"] = sum.busiest_frame * 1e3;
  state.counters["busiest_frame_index"] = sum.busiest_frame_index;
  state.counters["frame_after_last_break_ms"] = after_ms;
  state.counters["most_pairs"] = sum.most_pairs;
}

// A raw Bullet world with one body for each loose piece of the room, as it lies now: the same
// hull, mass, material, damping, placement and motion, and the room's floor.
class RawCopy {
 public:
  explicit RawCopy(engine::World& world)
      : dispatcher_(&configuration_),
        dynamics_(&dispatcher_, &broadphase_, &solver_, &configuration_) {
    engine::PhysicsWorld& physics = engine::PhysicsWorld::of(world);
    dynamics_.setGravity(btVector3(0, physics.gravity().y, 0));
    dynamics_.setForceUpdateAllAabbs(false);
    dynamics_.getSolverInfo().m_numIterations = std::max(1, physics.solver_iterations());

    add_static_box(btVector3(20.0f, 0.5f, 20.0f), btVector3(0.0f, -0.5f, 0.0f));
    std::vector<engine::RigidBody*> bodies;
    world.find_all(bodies);
    for (engine::RigidBody* b : bodies) {
      const auto* mesh = b->object().get_component<engine::MeshCollider>();
      if (!mesh || !mesh->mesh || b->is_kinematic) continue;
      auto hull = std::make_unique<btConvexHullShape>();
      for (const engine::Vec3& v : mesh->mesh->vertices)
        hull->addPoint(btVector3(v.x, v.y, v.z), false);
      hull->recalcLocalAabb();
      hull->optimizeConvexHull();
      const engine::Vec3 s = b->object().lossy_scale();
      hull->setLocalScaling(btVector3(s.x, s.y, s.z));
      hull->setMargin(0.02f);
      btVector3 inertia;
      hull->calculateLocalInertia(b->mass, inertia);
      auto body = std::make_unique<btRigidBody>(
          btRigidBody::btRigidBodyConstructionInfo(b->mass, nullptr, hull.get(), inertia));
      const engine::Vec3 p = b->position();
      const engine::Quat q = b->rotation();
      body->setWorldTransform(
          btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z)));
      const engine::Vec3 v = b->velocity();
      const engine::Vec3 w = b->angular_velocity();
      body->setLinearVelocity(btVector3(v.x, v.y, v.z));
      body->setAngularVelocity(btVector3(w.x, w.y, w.z));
      body->setFriction(mesh->friction);
      body->setRestitution(mesh->bounciness);
      body->setDamping(1.0f - std::exp(-b->drag), 1.0f - std::exp(-b->angular_drag));
      if (b->is_sleeping()) body->setActivationState(ISLAND_SLEEPING);
      dynamics_.addRigidBody(body.get());
      shapes_.push_back(std::move(hull));
      bodies_.push_back(std::move(body));
    }
  }
  ~RawCopy() {
    for (auto& b : bodies_) dynamics_.removeRigidBody(b.get());
  }

  size_t body_count() const { return bodies_.size(); }

  // The engine's fixed steps for one frame of `dt`.
  void frame(double dt) {
    // The engine's contact hooks are process-wide and know nothing of these bodies.
    const ContactStartedCallback started = gContactStartedCallback;
    const ContactEndedCallback ended = gContactEndedCallback;
    gContactStartedCallback = nullptr;
    gContactEndedCallback = nullptr;
    for (accumulated_ += dt; accumulated_ >= kPhysicsStep; accumulated_ -= kPhysicsStep) {
      dynamics_.stepSimulation(kPhysicsStep, 0);
    }
    gContactStartedCallback = started;
    gContactEndedCallback = ended;
  }

 private:
  void add_static_box(const btVector3& half, const btVector3& at) {
    auto shape = std::make_unique<btBoxShape>(half);
    auto body = std::make_unique<btRigidBody>(
        btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, shape.get()));
    body->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
    body->setFriction(0.6f);
    dynamics_.addRigidBody(body.get());
    shapes_.push_back(std::move(shape));
    bodies_.push_back(std::move(body));
  }

  btDefaultCollisionConfiguration configuration_;
  btCollisionDispatcher dispatcher_;
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld dynamics_;
  std::vector<std::unique_ptr<btCollisionShape>> shapes_;
  std::vector<std::unique_ptr<btRigidBody>> bodies_;
  double accumulated_ = 0.0;
};

void BM_LooseSteadyFrame(benchmark::State& state) {
  engine::Log::set_echo(false);
  BarrelRoom room;
  if (!load_or_skip(room, state)) return;
  room.prepare_break(true);
  for (int i = 0; i < 10; ++i) room.frame();
  const Cascade c = break_all_down(room);
  if (c.debris != kBarrels * kDebrisPerBarrel) {
    state.SkipWithError("the cascade did not run down to the debris");
    return;
  }
  // Two seconds for the heap to settle; the debris expires 20 s after it was let go.
  for (int i = 0; i < 120; ++i) room.frame();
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
  state.counters["loose_bodies"] = static_cast<double>(raw.body_count() - 1);
  state.counters["loose_pairs"] = broadphase_pairs(room.world());
  state.counters["raw_bullet_us"] = theirs * 1e6 / n;
  state.counters["ratio_to_raw"] = theirs > 0.0 ? ours / theirs : 0.0;
  state.counters["news_per_frame"] = static_cast<double>(g_new_calls.load() - news - raw_news) / n;
}

}  // namespace

BENCHMARK(BM_LoadBarrelRoom)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForcedBreakOfAllBarrels)
    ->ArgName("effects")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
// 600 frames: ten seconds of play, well inside the debris' twenty-second lifetime.
BENCHMARK(BM_LooseSteadyFrame)->UseManualTime()->Iterations(600)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
