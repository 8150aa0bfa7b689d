// The example scenes, each played through its script by the program itself (headless, in
// process). A script ends with status 1 at its first failing `expect`, so status 0 means every
// expectation of the run held: props broke or stood as the script says, triggers fired once,
// explosion spheres went out and came back, the launcher's button loaded the room.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/run.h"
#include "destruction/control/fps_controller_singleton.h"
#include "destruction/register_destruction_components.h"
#include "engine/content/loader.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/register_engine_components.h"
#include "engine/ui/overlay.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = RATGAME_SOURCE_DIR;

class DataFolder {
 public:
  DataFolder() {
    path_ = fs::temp_directory_path() /
            ("destruction_examples_" + std::to_string(std::random_device{}()));
    fs::create_directories(path_);
  }
  ~DataFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string str() const { return path_.string(); }

 private:
  fs::path path_;
};

struct Example {
  const char* scene;
  const char* script;
};
void PrintTo(const Example& e, std::ostream* os) {
  *os << e.scene << " with " << e.script;
}

class ExampleScene : public ::testing::TestWithParam<Example> {};

TEST_P(ExampleScene, PlaysThroughItsScript) {
  const Example& e = GetParam();
  DataFolder data;
  const std::string script = (kSource / "content/scripts/examples" / e.script).string();
  const int status = app::run({"--headless", "--scene", e.scene, "--script", script, "--data-dir",
                               data.str(), "--seed", "1"});
  EXPECT_EQ(status, 0) << e.scene << " with " << script << " (its failing line is printed above)";
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleScene,
                         ::testing::Values(Example{"example_room", "room.txt"},
                                           Example{"example_launcher", "launcher.txt"},
                                           Example{"example_triggers", "triggers.txt"},
                                           Example{"example_governor", "governor.txt"},
                                           Example{"example_structures", "structures.txt"}),
                         [](const auto& info) { return std::string(info.param.scene); });

// What the script cannot see: the box the governor draws over the frame.
TEST(ExampleGovernor, DrawsTheMeasuredFrameRateAtTheTopMiddle) {
  engine::Log::set_echo(false);
  engine::Registry registry;
  engine::register_engine_components(registry);
  destruction::register_destruction_components(registry);
  engine::World world(registry);
  std::string error;
  ASSERT_TRUE(engine::content::load_content_folder(world, kSource / "content", error)) << error;
  const engine::SceneEntry* scene = world.find_scene("example_governor");
  ASSERT_NE(scene, nullptr);
  ASSERT_TRUE(world.load_scene_now(*scene)) << world.content_error();
  for (int i = 0; i < 3; ++i) world.step_frame(1.0 / 32.0);

  const engine::Overlay& overlay = world.service<engine::Overlay>();
  ASSERT_EQ(overlay.box_count(), 1u);
  const engine::OverlayBox& box = overlay.boxes()[0];
  EXPECT_EQ(box.x, world.platform().graphics.screen_width / 2);
  EXPECT_EQ(box.y, 0);
  EXPECT_EQ(box.width, 100);
  EXPECT_EQ(box.height, 25);
  EXPECT_EQ(box.text, "32");

  // Switched off, the box goes with the next frame.
  auto* governor = world.find_single<destruction::FPSController_Singleton>();
  ASSERT_NE(governor, nullptr);
  governor->displayFPS = false;
  world.step_frame(1.0 / 32.0);
  EXPECT_EQ(overlay.box_count(), 0u);
}

}  // namespace
