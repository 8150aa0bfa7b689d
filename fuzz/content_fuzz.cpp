// The content loader: any bytes as a scene file, built against the game's own content (its
// templates, materials, clips and sounds), entered into the scene and played for two frames. A
// fault in the file gives one error line and leaves nothing behind; nothing crashes.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "engine/content/loader.h"
#include "engine/core/world.h"
#include "fuzz/fuzz_setup.h"

namespace fs = std::filesystem;

namespace {

struct Game {
  fs::path content;
  std::unique_ptr<engine::World> world;
  engine::SceneEntry scene{"fuzz", "fuzz.json", -1};

  Game() {
    fuzz::quiet_log();
    engine::Registry& registry = fuzz::registry_of_the_program();
    // A copy, so that the fuzzed scene sits inside a content folder with everything it may name.
    content = fuzz::scratch() / "content";
    fs::copy(fs::path(RATGAME_SOURCE_DIR) / "content", content, fs::copy_options::recursive);
    world = std::make_unique<engine::World>(registry);
    std::string error;
    if (!engine::content::load_content_folder(*world, content, error)) abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Never destroyed: the handle tables it uses are process-wide statics that may go first.
  static Game& game = *new Game;
  engine::Log::clear();
  {
    std::ofstream out(game.content / game.scene.path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  if (game.world->load_scene_now(game.scene)) {
    for (int frame = 0; frame < 2; ++frame) game.world->step_frame(1.0 / 60.0);
  }
  return 0;
}
