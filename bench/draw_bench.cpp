// Level 1 in a 1280 x 720 window, as a player sees it: the rat walking in circles in the kitchen
// with the play camera, the HUD and the stick on screen. Each frame is timed in two parts in the
// same process: the world's step (what a headless frame costs) and the drawing (the scene with
// its shadows, the interface, the picture shown; glFinish waits for the renderer to finish).
// Run on a display, e.g. under Xvfb with Mesa's software renderer:
//
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x720x24" build/bench/draw_bench
//
// Counters: frame_ms (step + drawing), step_ms, draw_ms, fps (1000 / frame_ms), draw_share
// (draw_ms / frame_ms) and draw_allocations_per_frame (operator new calls made by the drawing,
// counted by replacing the global operator new in this binary; on Mesa's software renderer these
// are the driver's LLVM compiling shader variants as new states appear, none of them ours).
// shadow_whole_share and shadow_patched_share are the shares of frames that drew the whole shadow
// map and only patches of it. A steady frame rate is about the slow frames, not the average:
// frame_p50_ms, frame_p95_ms, frame_p99_ms and frame_max_ms are the frame times at those ranks, and
// slow_share the share of frames over 1/60 s. The target is 60 frames a second, every second: p95
// under 16.7 ms.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include "app/script.h"
#include "bench/counting_new.h"
#include "destruction/register_destruction_components.h"
#include "engine/content/loader.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/register_engine_components.h"
#include "engine/store/key_value_store.h"
#include "engine/window/interface_draw.h"
#include "engine/window/scene_draw.h"
#include "engine/window/window.h"
#include "game/register_game_components.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrame = 1.0 / 60.0;
constexpr int64_t kUncountedFrames = 10;

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

void BM_Level1Frame(benchmark::State& state) {
  const bool shadows = state.range(0) != 0;
  engine::Log::set_echo(false);
  engine::Registry& registry = engine::Registry::global();
  engine::register_engine_components(registry);
  game::register_game_components(registry);
  destruction::register_destruction_components(registry);

  engine::window::WindowOptions options;
  options.vsync = false;
  options.keep_frames = false;  // as a player's window: straight to the display
  std::string error;
  auto window = engine::window::Window::open(options, error);
  if (!window) {
    state.SkipWithError(("no window: " + error).c_str());
    return;
  }

  auto world = std::make_unique<engine::World>(registry);
  if (!engine::content::load_content_folder(*world, DRAW_BENCH_CONTENT_DIR, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const auto data = std::filesystem::temp_directory_path() / "ratgame_draw_bench";
  std::filesystem::remove_all(data);
  engine::KeyValueStore store(engine::store_file_in(data));
  world->set_store(&store);
  auto scene = std::make_unique<engine::window::SceneDrawer>(*world);
  auto interface = std::make_unique<engine::window::InterfaceDrawer>(*world);
  world->load_scene_now(*world->find_scene(1));
  world->platform().graphics.shadows = shadows;

  // Past the intro and the briefing, into play.
  std::vector<app::ScriptCommand> commands;
  app::parse_script("wait 10.1s\nclick StartButton\nwait 0.5s\n", commands, error);
  app::ScriptRunner runner(std::move(commands));
  runner.set_echo(false);
  while (runner.before_frame(*world) == app::ScriptRunner::Status::Running) {
    world->step_frame(kFrame);
  }
  // The stick held to one side: the rat walks in circles, so the camera keeps moving.
  world->input().set_axis("Horizontal", 1.0f);
  world->input().set_axis("Vertical", 0.6f);

  double step_total = 0.0, draw_total = 0.0;
  uint64_t draw_allocations = 0;
  int whole_maps = 0, patched_maps = 0;
  std::vector<double> frames;
  frames.reserve(static_cast<size_t>(state.max_iterations));
  int64_t frame = 0;
  for (auto _ : state) {
    // Under callgrind only the frames after the first few count: those compile the renderer's
    // shader variants, once.
    if (frame++ == kUncountedFrames) CALLGRIND_START_INSTRUMENTATION;
    window->begin_frame(interface.get());
    world->input().set_axis("Horizontal", 1.0f);
    world->input().set_axis("Vertical", 0.6f);
    const auto t0 = Clock::now();
    world->step_frame(kFrame);
    const double step_ms = ms_since(t0);
    step_total += step_ms;
    const uint64_t news = g_new_calls.load(std::memory_order_relaxed);
    const auto t1 = Clock::now();
    window->end_frame(scene.get(), interface.get());
    glFinish();
    const double draw_ms = ms_since(t1);
    draw_total += draw_ms;
    frames.push_back(step_ms + draw_ms);
    whole_maps += scene->stats().shadow_map_drawn_whole ? 1 : 0;
    patched_maps += scene->stats().shadow_map_drawn && !scene->stats().shadow_map_drawn_whole;
    draw_allocations += g_new_calls.load(std::memory_order_relaxed) - news;
  }
  CALLGRIND_STOP_INSTRUMENTATION;
  const double n = static_cast<double>(state.iterations());
  const double step_ms = step_total / n, draw_ms = draw_total / n;
  state.counters["step_ms"] = step_ms;
  state.counters["draw_ms"] = draw_ms;
  state.counters["frame_ms"] = step_ms + draw_ms;
  state.counters["fps"] = 1000.0 / (step_ms + draw_ms);
  state.counters["draw_share"] = draw_ms / (step_ms + draw_ms);
  state.counters["drawn_renderers"] = scene->stats().drawn;
  state.counters["shadow_whole_share"] = whole_maps / n;
  state.counters["shadow_patched_share"] = patched_maps / n;
  std::sort(frames.begin(), frames.end());
  auto rank = [&](double q) {
    return frames.empty() ? 0.0 : frames[static_cast<size_t>(q * (frames.size() - 1) + 0.5)];
  };
  state.counters["frame_p50_ms"] = rank(0.5);
  state.counters["frame_p95_ms"] = rank(0.95);
  state.counters["frame_p99_ms"] = rank(0.99);
  state.counters["frame_max_ms"] = frames.empty() ? 0.0 : frames.back();
  state.counters["slow_share"] =
      frames.empty()
          ? 0.0
          : static_cast<double>(frames.end() -
                                std::upper_bound(frames.begin(), frames.end(), 1000.0 / 60.0)) /
                static_cast<double>(frames.size());
  state.counters["draw_allocations_per_frame"] = static_cast<double>(draw_allocations) / n;
  state.SetLabel(window->renderer_name());

  interface.reset();
  scene.reset();
  world.reset();
  window.reset();
  std::filesystem::remove_all(data);
}
}  // namespace

// DRAW_BENCH_FRAMES sets the frames timed (600 by default): fewer for a run under callgrind,
// whose count of instructions is the steady figure on a busy machine. It counts the frames after
// the tenth (the renderer rasterising on the main thread):
//   LP_NUM_THREADS=0 DRAW_BENCH_FRAMES=40 valgrind --tool=callgrind --instr-atstart=no
//     build/bench/draw_bench --benchmark_filter=shadows:1   (one command)
int main(int argc, char** argv) {
  int64_t frames = 600;
  if (const char* f = std::getenv("DRAW_BENCH_FRAMES"))
    frames = std::max<int64_t>(1, std::atoll(f));
  benchmark::RegisterBenchmark("BM_Level1Frame", BM_Level1Frame)
      ->ArgName("shadows")
      ->Arg(1)
      ->Arg(0)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(frames);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
