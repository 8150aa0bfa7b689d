// The frame loop's cost per component and its heap allocations in steady play.
//
// component_frame is the whole frame's time divided by the number of components: one frame at
// 1/60 s calls OnFrame, OnLateFrame and OnOverlay of every component and OnPhysicsStep in five
// frames out of six. allocs_per_frame counts every operator new in the timed frames, through
// bench/counting_new.h.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/counting_new.h"
#include "engine/core/world.h"

namespace {

using engine::Component;
using engine::Object;
using engine::Sequence;
using engine::World;

// The cheapest honest step: it touches its own state, so the call cannot be skipped.
class Ticker : public Component {
 public:
  uint64_t ticks = 0;

 protected:
  void OnFrame() override { ++ticks; }
};

// Keeps delayed calls and sequences busy the way gameplay does: repeating calls at a slow and
// at a faster-than-frame interval, a one-shot call that schedules itself again, sequences that
// wait on seconds and on frames.
class Timer : public Component {
 public:
  static void describe(engine::TypeBuilder<Timer>& t) {
    t.op("tick", &Timer::tick).op("again", &Timer::again);
  }

  uint64_t ticks = 0;
  uint64_t pulses = 0;

  void start() {
    invoke_repeating("tick", 0.1, 0.1);
    invoke_repeating("tick", 0.0, 0.005);
    invoke("again", 0.05);
    start_sequence(pulse(*this, 0.25));
    start_sequence(every_frame(*this));
  }
  void tick() { ++ticks; }
  void again() {
    ++ticks;
    invoke("again", 0.05);
  }

 private:
  static Sequence pulse(Timer& t, double interval) {
    for (;;) {
      co_await engine::seconds(interval);
      ++t.pulses;
    }
  }
  static Sequence every_frame(Timer& t) {
    for (;;) {
      co_await engine::next_frame();
      ++t.pulses;
    }
  }
};

struct Scene {
  Scene(int objects, int per_object, int timers) {
    registry.add<Timer>("Timer");
    for (int i = 0; i < objects; ++i) {
      Object& o = world.create_object("o" + std::to_string(i));
      for (int k = 0; k < per_object; ++k) o.add_component<Ticker>();
      if (i < timers) o.add_component<Timer>()->start();
    }
    // Past every first firing, so that begins have run and every list has its capacity.
    for (int i = 0; i < 120; ++i) world.step_frame(kFrame);
  }
  static constexpr double kFrame = 1.0 / 60.0;
  engine::Registry registry;
  World world{registry};
};

void run(benchmark::State& state, int objects, int per_object, int timers) {
  const uint64_t at_start = g_new_calls.load(std::memory_order_relaxed);
  Scene scene(objects, per_object, timers);
  const uint64_t before = g_new_calls.load(std::memory_order_relaxed);
  for (auto _ : state) scene.world.step_frame(Scene::kFrame);
  const uint64_t allocations = g_new_calls.load(std::memory_order_relaxed) - before;

  const double components = static_cast<double>(objects) * per_object + timers;
  state.counters["component_frame"] = benchmark::Counter(
      components, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  // Shows that the counting works: making the scene allocates plenty.
  state.counters["setup_allocs"] = static_cast<double>(before - at_start);
  state.counters["delayed_calls"] = static_cast<double>(scene.world.pending_delayed_calls());
  state.counters["sequences"] = static_cast<double>(scene.world.running_sequences());
}

// 10,000 components on 1,000 objects.
void BM_Frame_1000x10(benchmark::State& state) {
  run(state, 1000, 10, 0);
}
// The same count, one per object: every step reaches a different object.
void BM_Frame_10000x1(benchmark::State& state) {
  run(state, 10000, 1, 0);
}
// 1,000 objects with ten tickers each, a hundred of them also running timers: 300 repeating
// or self-renewing calls and 200 sequences.
void BM_Frame_1000x10_Timers(benchmark::State& state) {
  run(state, 1000, 10, 100);
}

BENCHMARK(BM_Frame_1000x10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame_10000x1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame_1000x10_Timers)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
