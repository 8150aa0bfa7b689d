// The script parser and runner: any bytes as a play script, read and, when it reads, played on
// the script fixture's scene for up to 60 frames. A bad line fails with one message; nothing
// crashes, whatever a line clicks, sets, calls or loads.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/script.h"
#include "engine/content/loader.h"
#include "engine/core/world.h"
#include "engine/store/key_value_store.h"
#include "fuzz/fuzz_setup.h"

namespace {

constexpr int kMostFrames = 60;

struct Stage {
  std::unique_ptr<engine::KeyValueStore> store;
  std::unique_ptr<engine::World> world;

  Stage() {
    fuzz::quiet_log();
    engine::Registry& registry = fuzz::registry_of_the_program();
    store = std::make_unique<engine::KeyValueStore>(
        engine::store_file_in(fuzz::scratch() / "script-data"));
    world = std::make_unique<engine::World>(registry);
    std::string error;
    if (!engine::content::load_content_folder(
            *world, std::string(RATGAME_SOURCE_DIR) + "/tests/data/script_content", error))
      abort();
    world->set_store(store.get());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Never destroyed: the handle tables it uses are process-wide statics that may go first.
  static Stage& stage = *new Stage;
  engine::Log::clear();
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<app::ScriptCommand> commands;
  std::string error;
  if (!app::parse_script(text, commands, error)) {
    if (error.find('\n') != std::string::npos) abort();  // one line
    return 0;
  }
  const engine::SceneEntry* start = stage.world->find_scene(0);
  if (start == nullptr || !stage.world->load_scene_now(*start)) abort();
  app::ScriptRunner runner(std::move(commands));
  runner.set_echo(false);
  for (int frame = 0; frame < kMostFrames; ++frame) {
    if (runner.before_frame(*stage.world) != app::ScriptRunner::Status::Running) break;
    stage.world->step_frame(1.0 / 60.0);
  }
  if (!runner.failure().empty() && runner.failure().find('\n') != std::string::npos) abort();
  return 0;
}
