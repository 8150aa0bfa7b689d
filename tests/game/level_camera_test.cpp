// The playing camera of every shipped level, from the first frame of play: the player closes
// the briefing and turns the rat round where it starts, and in every frame the camera is the
// one that follows the rat, nothing solid stands between it and the rat, and it is inside no
// collider (level 6 starts with the rat's back to the sofa and the wall).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/script.h"
#include "engine/content/loader.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/sphere_sweep.h"
#include "engine/register_engine_components.h"
#include "engine/render/camera.h"
#include "engine/store/key_value_store.h"
#include "game/register_game_components.h"

namespace {
namespace fs = std::filesystem;

const fs::path kContent = fs::path(RATGAME_SOURCE_DIR) / "content";
constexpr double kFrame = 1.0 / 60.0;
// The middle of the rat's body, above where it stands.
constexpr engine::Vec3 kRatMiddle{0.0f, 0.26f, 0.0f};

class LevelCamera : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "ratgame_camera_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    data_ = pattern;
    engine::Log::set_echo(false);
    store_ = std::make_unique<engine::KeyValueStore>(engine::store_file_in(data_));
    engine::Registry& registry = engine::Registry::global();
    engine::register_engine_components(registry);
    game::register_game_components(registry);
    world_ = std::make_unique<engine::World>(registry);
    std::string error;
    ASSERT_TRUE(engine::content::load_content_folder(*world_, kContent, error)) << error;
    world_->set_store(store_.get());
    const engine::SceneEntry* entry = world_->find_scene(GetParam());
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(world_->load_scene_now(*entry)) << world_->content_error();
  }
  void TearDown() override {
    world_.reset();
    store_.reset();
    std::error_code ec;
    fs::remove_all(data_, ec);
    engine::Log::set_echo(true);
  }

  std::string play(const std::string& script) {
    std::vector<app::ScriptCommand> commands;
    std::string error;
    if (!app::parse_script(script, commands, error)) return error;
    app::ScriptRunner runner(std::move(commands));
    runner.set_echo(false);
    for (int i = 0; i < 60 * 60; ++i) {
      const auto status = runner.before_frame(*world_);
      if (status == app::ScriptRunner::Status::Failed) return runner.failure();
      if (status == app::ScriptRunner::Status::Passed) return "";
      world_->step_frame(kFrame);
    }
    return "the script did not end";
  }

  // Empty when the live camera sees the rat from outside every collider; else what is wrong.
  std::string camera_fault() {
    engine::Camera* live = engine::live_camera(*world_);
    if (!live) return "no live camera";
    if (live->object().name() != "MainCamera") {
      return "the live camera is \"" + live->object().name() + "\", not the playing camera";
    }
    engine::Object* rat = world_->find_with_tag("Player");
    if (!rat) return "no rat";
    const engine::Vec3 eye = live->object().position();
    const engine::Vec3 pivot = rat->position() + kRatMiddle;
    engine::SweepHit hit;
    if (engine::sphere_sweep(*world_, eye, 0.0f, pivot - eye, glm::length(pivot - eye), rat,
                             &hit)) {
      return "\"" + hit.object->name() + "\" stands between the camera and the rat";
    }
    engine::Collider* in = nullptr;
    // The near plane's corners lie within this of the eye; none of it may be inside anything.
    if (engine::sphere_overlaps(*world_, eye, 0.08f, rat, &in)) {
      return "the camera is inside \"" + in->object().name() + "\"";
    }
    return "";
  }

  fs::path data_;
  std::unique_ptr<engine::KeyValueStore> store_;
  std::unique_ptr<engine::World> world_;
};

TEST_P(LevelCamera, SeesTheRatFromOutsideEveryColliderAsPlayStartsAndTheRatTurnsRound) {
  ASSERT_EQ(play("wait 10.1s\nclick StartButton\n"), "");
  int faults = 0;
  std::string first;
  // Standing, then turning right round on the spot where the level starts.
  for (int frame = 0; frame < 60 * 5; ++frame) {
    world_->input().set_axis("Horizontal", frame < 30 ? 0.0f : 1.0f);
    world_->step_frame(kFrame);
    const std::string fault = camera_fault();
    if (!fault.empty() && faults++ == 0) first = "frame " + std::to_string(frame) + ": " + fault;
  }
  EXPECT_EQ(faults, 0) << first;
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelCamera, ::testing::Range(1, 13),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Level" + std::to_string(info.param);
                         });

}  // namespace
