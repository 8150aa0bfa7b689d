// One scene stepped two ways in one process, by turns: through the physics layer (components,
// placement sync, events) and as a raw Bullet world with the same bodies and shapes and Bullet's
// own defaults. Dynamic boxes stacked over a floor with a few trigger volumes. Reports the time
// per step of each, their ratio, and the layer's heap allocations per step, counted by replacing
// the global operator new and Bullet's allocator in this binary.

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "bench/counting_bullet.h"
#include "bench/counting_new.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace {

constexpr float kStep = 0.02f;
constexpr int kMeasuredSteps = 300;
// Measured from here: 30 steps in, the stacks are falling and toppling; 600 steps in, what is
// left moving has settled and most bodies sleep.
int warm_up_steps(const benchmark::State& state) {
  return state.range(1) == 0 ? 30 : 600;
}
constexpr int kTriggers = 4;

struct Layout {
  std::vector<btVector3> boxes;
  std::vector<btVector3> triggers;
};

// Columns of boxes a little apart, in layers, so that they fall, stack and jostle.
Layout layout(int count) {
  Layout l;
  const int layers = count >= 1000 ? 10 : 4;
  const int per_layer = (count + layers - 1) / layers;
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(per_layer))));
  for (int i = 0; i < count; ++i) {
    const int layer = i / per_layer;
    const int k = i % per_layer;
    const float x = (k % side - side * 0.5f) * 1.3f + 0.05f * (layer % 3);
    const float z = (k / side - side * 0.5f) * 1.3f - 0.04f * (layer % 2);
    l.boxes.emplace_back(x, 0.6f + 1.15f * layer, z);
  }
  const float reach = side * 0.5f;
  for (int t = 0; t < kTriggers; ++t) {
    l.triggers.emplace_back((t % 2 ? 1.0f : -1.0f) * reach * 0.5f, 1.0f,
                            (t / 2 ? 1.0f : -1.0f) * reach * 0.5f);
  }
  return l;
}

// Counts what the layer delivers, so that event dispatch is part of the cost.
class EventCounter : public engine::Component {
 public:
  uint64_t volumes = 0;
  uint64_t contacts = 0;

 protected:
  void OnVolumeStay(engine::Collider&) override { ++volumes; }
  void OnContact(const engine::Contact&) override { ++contacts; }
};

struct AllocationCount {
  uint64_t news = g_new_calls.load();
  uint64_t bullet = bullet_system_allocations_now();
};

// The scene through the layer: components, placement sync, events.
struct LayerScene {
  engine::Registry registry;
  std::unique_ptr<engine::World> world;

  explicit LayerScene(const Layout& l) {
    engine::register_physics_components(registry);
    world = std::make_unique<engine::World>(registry);
    engine::Object& floor = world->create_object("Floor");
    floor.set_position(engine::Vec3(0, -0.5f, 0));
    floor.add_component<engine::BoxCollider>()->size = engine::Vec3(200, 1, 200);
    for (size_t i = 0; i < l.triggers.size(); ++i) {
      engine::Object& t = world->create_object("Zone");
      t.set_position(engine::Vec3(l.triggers[i].x(), l.triggers[i].y(), l.triggers[i].z()));
      auto* c = t.add_component<engine::BoxCollider>();
      c->size = engine::Vec3(3.0f);
      c->is_trigger = true;
      t.add_component<EventCounter>();
    }
    for (const btVector3& p : l.boxes) {
      engine::Object& o = world->create_object("Box");
      o.set_position(engine::Vec3(p.x(), p.y(), p.z()));
      o.add_component<engine::BoxCollider>();
      o.add_component<engine::RigidBody>();
      o.add_component<EventCounter>();
    }
    physics().flush();
  }
  engine::PhysicsWorld& physics() { return engine::PhysicsWorld::of(*world); }
  void step() { physics().physics_step(kStep); }
};

// The same bodies and shapes as a raw Bullet world, with Bullet's own defaults.
struct RawScene {
  btDefaultCollisionConfiguration configuration{[] {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = engine::PhysicsWorld::kDefaultContactPoolSize;
    info.m_defaultMaxCollisionAlgorithmPoolSize = engine::PhysicsWorld::kDefaultContactPoolSize;
    return info;
  }()};
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &configuration};
  btBoxShape floor_shape{btVector3(100, 0.5f, 100)};
  btRigidBody floor{btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &floor_shape)};
  std::vector<std::unique_ptr<btBoxShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> triggers;
  std::vector<std::unique_ptr<btRigidBody>> bodies;

  explicit RawScene(const Layout& l) {
    dynamics.setGravity(btVector3(0, -9.81f, 0));
    dynamics.setForceUpdateAllAabbs(false);
    dynamics.getSolverInfo().m_numIterations = 10;
    floor.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
    floor.setFriction(0.6f);
    dynamics.addRigidBody(&floor);
    for (const btVector3& p : l.triggers) {
      shapes.push_back(std::make_unique<btBoxShape>(btVector3(1.5f, 1.5f, 1.5f)));
      auto t = std::make_unique<btCollisionObject>();
      t->setCollisionShape(shapes.back().get());
      t->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                           btCollisionObject::CF_NO_CONTACT_RESPONSE);
      t->setWorldTransform(btTransform(btQuaternion::getIdentity(), p));
      t->forceActivationState(ISLAND_SLEEPING);
      dynamics.addCollisionObject(t.get());
      triggers.push_back(std::move(t));
    }
    for (const btVector3& p : l.boxes) {
      shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)));
      btVector3 inertia;
      shapes.back()->calculateLocalInertia(1.0f, inertia);
      btRigidBody::btRigidBodyConstructionInfo ci(1.0f, nullptr, shapes.back().get(), inertia);
      auto b = std::make_unique<btRigidBody>(ci);
      b->setWorldTransform(btTransform(btQuaternion::getIdentity(), p));
      b->setFriction(0.6f);
      b->setDamping(0.0f, 1.0f - std::exp(-0.05f));
      dynamics.addRigidBody(b.get());
      bodies.push_back(std::move(b));
    }
  }
  ~RawScene() {
    for (auto& b : bodies) dynamics.removeRigidBody(b.get());
    for (auto& t : triggers) dynamics.removeCollisionObject(t.get());
    dynamics.removeRigidBody(&floor);
  }
  void step() { dynamics.stepSimulation(kStep, 0); }
};

using Clock = std::chrono::steady_clock;

// Both worlds live in this process at once and are stepped by turns, each step timed: a machine
// that slows down slows both alike, and the ratio is read within one run.
void BM_LayerAgainstRawBullet(benchmark::State& state) {
  engine::Log::set_echo(false);
  const Layout l = layout(static_cast<int>(state.range(0)));
  LayerScene layer(l);
  RawScene raw(l);
  for (int i = 0; i < warm_up_steps(state); ++i) {
    layer.step();
    raw.step();
  }
  double ours = 0.0;
  double theirs = 0.0;
  uint64_t layer_news = 0;
  uint64_t layer_bullet = 0;
  for (auto _ : state) {
    const AllocationCount before;
    Clock::time_point start = Clock::now();
    layer.step();
    const double step = std::chrono::duration<double>(Clock::now() - start).count();
    const AllocationCount after;
    layer_news += after.news - before.news;
    layer_bullet += after.bullet - before.bullet;
    ours += step;
    state.SetIterationTime(step);
    start = Clock::now();
    raw.step();
    theirs += std::chrono::duration<double>(Clock::now() - start).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["layer_us"] = ours * 1e6 / n;
  state.counters["raw_us"] = theirs * 1e6 / n;
  state.counters["ratio_to_raw"] = theirs > 0.0 ? ours / theirs : 0.0;
  state.counters["new_per_step"] = static_cast<double>(layer_news) / n;
  state.counters["bullet_allocs_per_step"] = static_cast<double>(layer_bullet) / n;
}

}  // namespace

// Arguments: bodies, and 0 for the toppling stacks or 1 for the settled heap.
void scenes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"bodies", "settled"});
  b->Args({100, 0})->Args({100, 1})->Args({1000, 0})->Args({1000, 1});
  b->Iterations(kMeasuredSteps)->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_LayerAgainstRawBullet)->Apply(scenes)->UseManualTime();

BENCHMARK_MAIN();
