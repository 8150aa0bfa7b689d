// The up-front content check on the shipped content, against what a start does anyway before
// the menu shows (the content folder read and the menu scene loaded): how much the check adds
// to the time to the menu.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/demo_components.h"
#include "destruction/register_destruction_components.h"
#include "engine/content/content_check.h"
#include "engine/content/loader.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/register_engine_components.h"
#include "game/register_game_components.h"

namespace {

engine::Registry& registry() {
  static engine::Registry& r = []() -> engine::Registry& {
    engine::Registry& g = engine::Registry::global();
    engine::register_engine_components(g);
    game::register_game_components(g);
    destruction::register_destruction_components(g);
    app::register_demo_components(g);
    return g;
  }();
  return r;
}

const std::filesystem::path kContent = CONTENT_CHECK_BENCH_CONTENT_DIR;

// Every scene and template of the build list, built and thrown away.
void BM_CheckShippedContent(benchmark::State& state) {
  engine::Log::set_echo(false);
  size_t errors = 0;
  int files = 0;
  for (auto _ : state) {
    const engine::content::CheckReport report =
        engine::content::check_content(registry(), kContent);
    errors += report.errors.size();
    files = report.scenes + report.templates;
  }
  if (errors != 0) state.SkipWithError("the shipped content does not pass its check");
  state.counters["files"] = files;
}
BENCHMARK(BM_CheckShippedContent)->Unit(benchmark::kMillisecond);

// The rest of a start: the shared files read into a world and the menu scene loaded.
void BM_ReadContentAndLoadMenu(benchmark::State& state) {
  engine::Log::set_echo(false);
  for (auto _ : state) {
    engine::World world(registry());
    std::string error;
    if (!engine::content::load_content_folder(world, kContent, error) ||
        !world.load_scene_now(*world.find_scene(0))) {
      state.SkipWithError("the menu does not load");
      break;
    }
    benchmark::DoNotOptimize(world.object_count());
  }
}
BENCHMARK(BM_ReadContentAndLoadMenu)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
