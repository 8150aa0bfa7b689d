// The shipped scenes as a player meets them, where the content itself decides: what a briefing
// tells against where things are, what the rat can reach, what the shop's camera shows and what
// a hiding box looks like. Each runs the shipped content in this process.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/script.h"
#include "engine/content/loader.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/register_engine_components.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/text.h"
#include "game/register_game_components.h"
#include "tests/game/program_fixture.h"

namespace game::test {
namespace {

// A shipped scene in a world of this process, driven by a script as the program would.
class ShippedScene : public ProgramTest {
 protected:
  void load(int build_index) {
    engine::Registry& registry = engine::Registry::global();
    engine::register_engine_components(registry);
    register_game_components(registry);
    store_ = std::make_unique<engine::KeyValueStore>(engine::store_file_in(data_));
    world_ = std::make_unique<engine::World>(registry);
    std::string error;
    ASSERT_TRUE(engine::content::load_content_folder(*world_, kContent, error)) << error;
    world_->set_store(store_.get());
    const engine::SceneEntry* entry = world_->find_scene(build_index);
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(world_->load_scene_now(*entry)) << world_->content_error();
  }
  void TearDown() override {
    world_.reset();
    store_.reset();
    ProgramTest::TearDown();
  }

  // Plays `script` to its end; empty when it passed. `each_frame` runs after every frame.
  std::string play(const std::string& script, const std::function<void()>& each_frame = {}) {
    std::vector<app::ScriptCommand> commands;
    std::string error;
    if (!app::parse_script(script, commands, error)) return error;
    app::ScriptRunner runner(std::move(commands));
    runner.set_echo(false);
    for (int i = 0; i < 60 * 120; ++i) {
      const app::ScriptRunner::Status status = runner.before_frame(*world_);
      if (status == app::ScriptRunner::Status::Failed) return runner.failure();
      if (status == app::ScriptRunner::Status::Passed) return "";
      world_->step_frame(1.0 / 60.0);
      if (each_frame) each_frame();
    }
    return "the script did not end";
  }

  engine::Object& named(const std::string& path) {
    engine::Object* o = world_->find_object(path, true);
    EXPECT_NE(o, nullptr) << path;
    return *o;
  }

  std::unique_ptr<engine::KeyValueStore> store_;
  std::unique_ptr<engine::World> world_;
};

// Level 9's briefing sends the player where both spiders are: the cellar.
TEST_F(ShippedScene, LevelNinesBriefingPutsTheSpidersWhereTheyAre) {
  load(9);
  ASSERT_EQ(play("frames 1\n"), "");
  const std::string briefing =
      named("LevelUI/FirstTask/Message").get_component<engine::Text>()->text;
  EXPECT_NE(briefing.find("cellar"), std::string::npos) << briefing;
  EXPECT_EQ(briefing.find("kitchen"), std::string::npos) << briefing;
  for (const char* spider : {"Spider1", "Spider2"}) {
    const engine::Vec3 at = named(spider).position();
    EXPECT_LT(std::fabs(at.x), 5.0f) << spider;  // the cellar: ten by ten about the origin
    EXPECT_LT(std::fabs(at.z), 5.0f) << spider;
  }
}

// The rat standing at the front of a sideboard reaches the glass on it, as it reaches the
// plates.
TEST_F(ShippedScene, LevelFivesGlassesReactToTheRatInFrontOfTheirSideboard) {
  load(5);
  ASSERT_EQ(play("wait 10.1s\n"
                 "click StartButton\n"
                 "walk_to GlassSpots/West within 0.1 timeout 10s\n"
                 "wait 0.2s\n"
                 "expect Level/Rat/Sounds/GlassSound/AudioSource.enabled == true\n"
                 "wait 2.1s\n"
                 "expect count tag:glass == 1\n"
                 "walk_to GlassSpots/East within 0.1 timeout 15s\n"
                 "wait 2.3s\n"
                 "expect count tag:glass == 0\n"),
            "");
}

// From the first frame of the shop on, the rat in view is on screen: the camera never looks at
// bare floor on its way to it.
TEST_F(ShippedScene, TheShopShowsItsFirstRatFromItsFirstFrame) {
  load(0);
  int frames_seen = 0;
  float worst = 0.0f;
  const auto look = [&] {
    const engine::Object* shop = world_->find_object("Menu/UI/Pages/Shop");
    if (shop == nullptr || !shop->active_in_scene() || frames_seen >= 90) return;
    ++frames_seen;
    const engine::Camera* camera = engine::live_camera(*world_);
    ASSERT_NE(camera, nullptr);
    const engine::Object& eye = camera->object();
    // The middle of the rat's body, and how far off the camera's axis it is seen.
    const engine::Vec3 rat = named("Menu/Rats/Rat0").position() + engine::Vec3(0, 0.2f, 0);
    const engine::Vec3 to = glm::normalize(rat - eye.position());
    const float off_axis =
        glm::degrees(std::acos(std::clamp(glm::dot(to, eye.forward()), -1.0f, 1.0f)));
    worst = std::max(worst, off_axis);
  };
  ASSERT_EQ(play("frames 2\nclick Menu/UI/Pages/Main/Shop\nwait 1.5s\n", look), "");
  EXPECT_GT(frames_seen, 60);
  // Well inside the vertical half-angle of the view, so also inside the wider horizontal one.
  EXPECT_LT(worst, 20.0f);
}

// A hiding box reads as a box: its sides come down around the rat inside (a way in left open
// on its sides), rather than a roof on four legs. Looked at straight from outside, more than
// half of each of at least three sides, from the floor to the roof, is covered by its parts.
TEST_F(ShippedScene, AHidingBoxHasSidesAroundItsInside) {
  load(6);
  ASSERT_EQ(play("frames 1\n"), "");
  engine::Object& box = named("Hideout1");
  std::vector<engine::Renderer*> parts;
  box.get_components_in_children(parts);
  const float half_width = 0.55f;
  const float roof = 0.8f;
  int closed_sides = 0;
  for (const engine::Vec3 side : {engine::Vec3(1, 0, 0), engine::Vec3(-1, 0, 0),
                                  engine::Vec3(0, 0, 1), engine::Vec3(0, 0, -1)}) {
    const engine::Vec3 across(side.z, 0, side.x);
    int covered = 0;
    int samples = 0;
    for (float a = -half_width + 0.05f; a < half_width; a += 0.1f) {
      for (float h = 0.05f; h < roof; h += 0.1f) {
        ++samples;
        const engine::Vec3 p = box.position() + across * a + engine::Vec3(0, h, 0);
        for (const engine::Renderer* r : parts) {
          const engine::Object& o = r->object();
          if (glm::dot(o.position() - box.position(), side) < 0.3f) continue;  // not this side
          // The part's box, seen along the side's normal: only the other two axes count.
          const engine::Quat back = glm::inverse(o.rotation());
          const engine::Vec3 local = back * (p - o.position());
          const engine::Vec3 along = back * side;
          const engine::Vec3 half = o.lossy_scale() * 0.5f;
          bool inside = true;
          for (int k = 0; k < 3; ++k) {
            if (std::fabs(along[k]) < 0.9f && std::fabs(local[k]) > half[k]) inside = false;
          }
          if (inside) {
            ++covered;
            break;
          }
        }
      }
    }
    if (covered * 2 > samples) ++closed_sides;
  }
  EXPECT_GE(closed_sides, 3);
}

}  // namespace
}  // namespace game::test
