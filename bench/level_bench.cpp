// Levels played from start to clear, headless, by their acceptance scripts (level 1 on its own,
// then the other levels that can be cleared): every component, the physics, the interface model
// and the script runner, nothing drawn. Reports simulated frames per wall-clock second (frames of
// the default 1/60 s step) and heap allocations per frame, counted by replacing the global
// operator new in this binary. Loading the scene is not timed. allocations_per_frame counts
// everything in the loop; frame_allocations_per_frame only what the world's frames make
// (components, physics, interface), without the script runner that stands in for the player's
// fingers.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "app/script.h"
#include "bench/counting_new.h"
#include "engine/content/loader.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/register_engine_components.h"
#include "engine/store/key_value_store.h"
#include "game/register_game_components.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kFrameLimit = 60 * 120;

std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Plays the level with build index `level` by content/scripts/levels/level<level>.txt.
void play_level(benchmark::State& state, int level) {
  engine::Log::set_echo(false);
  engine::Registry& registry = engine::Registry::global();
  engine::register_engine_components(registry);
  game::register_game_components(registry);

  const std::filesystem::path content = LEVEL_BENCH_CONTENT_DIR;
  std::vector<app::ScriptCommand> commands;
  std::string error;
  if (!app::parse_script(
          read_text(content / "scripts" / "levels" / ("level" + std::to_string(level) + ".txt")),
          commands, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::string dir =
      (std::filesystem::temp_directory_path() / "ratgame_level_bench_XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) {
    state.SkipWithError("cannot make a temporary folder");
    return;
  }
  engine::KeyValueStore store(engine::store_file_in(dir));

  int64_t frames = 0;
  uint64_t allocations = 0;
  uint64_t frame_allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    engine::Log::clear();
    auto world = std::make_unique<engine::World>(registry);
    world->set_store(&store);
    if (!engine::content::load_content_folder(*world, content, error) ||
        !world->load_scene_now(*world->find_scene(level))) {
      state.SkipWithError(("the level does not load: " + error + world->content_error()).c_str());
      break;
    }
    app::ScriptRunner runner(commands);
    runner.set_echo(false);
    state.ResumeTiming();

    const uint64_t news_before = g_new_calls.load(std::memory_order_relaxed);
    auto status = app::ScriptRunner::Status::Running;
    int played = 0;
    while (played < kFrameLimit) {
      status = runner.before_frame(*world);
      if (status != app::ScriptRunner::Status::Running) break;
      const uint64_t news_in_frame = g_new_calls.load(std::memory_order_relaxed);
      world->step_frame(kFrame);
      frame_allocations += g_new_calls.load(std::memory_order_relaxed) - news_in_frame;
      ++played;
    }
    allocations += g_new_calls.load(std::memory_order_relaxed) - news_before;
    frames += played;

    state.PauseTiming();
    if (status != app::ScriptRunner::Status::Passed) {
      state.SkipWithError(("the playthrough failed: " + runner.failure()).c_str());
      break;
    }
    world.reset();
    state.ResumeTiming();
  }
  state.counters["frames_per_second"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["frames_per_playthrough"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
  state.counters["allocations_per_frame"] =
      frames > 0 ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
  state.counters["frame_allocations_per_frame"] =
      frames > 0 ? static_cast<double>(frame_allocations) / static_cast<double>(frames) : 0.0;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

void BM_Level1Playthrough(benchmark::State& state) {
  play_level(state, 1);
}
BENCHMARK(BM_Level1Playthrough)->Unit(benchmark::kMillisecond);

// The other levels, for their own rules (drinking, plates, hiding, doors and shirts, spiders).
void BM_LevelPlaythrough(benchmark::State& state) {
  play_level(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_LevelPlaythrough)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(5)
    ->Arg(6)
    ->Arg(7)
    ->Arg(8)
    ->Arg(9)
    ->Arg(10)
    ->Arg(11)
    ->Arg(12)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
