// Scene loads: asked for during a frame, carried out at its end, after the frame's destructions.
// Every object of the old scene goes except those marked to survive loads; class-wide flags stay.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/world.h"
#include "tests/engine/runtime_fixture.h"
#include "tests/support/case_names.h"

namespace engine::test {
namespace {

namespace fs = std::filesystem;

// Scene loads read real files, so each test writes its own small scenes to a temporary folder and
// points the world's assets at it. No scene is loaded here: every test starts from the empty world
// and asks for its own load.
class SceneLoadTest : public RuntimeTest {
 protected:
  SceneLoadTest() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test's name keep tests that run side by side in different processes
    // out of each other's files.
    root_ = fs::temp_directory_path() /
            ("scene_load_" + std::to_string(::getpid()) + "_" + info->name());
    // A parameterized test has a slash in its name, which adds a level to the path, so the parents
    // have to be made too.
    fs::create_directories(root_ / "scenes");
    write("scenes/menu.json", R"({"objects": []})");
    write("scenes/level.json",
          R"({"objects": [{"name": "fresh", "components": [{"type": "Probe"}]}]})");
    world.assets().set_root(root_);
    // The last value is the build index that load_scene(int) looks for: 1 means level. The paths
    // are relative to the root set above.
    world.set_scene_list({{"menu", "scenes/menu.json", 0}, {"level", "scenes/level.json", 1}});
  }
  ~SceneLoadTest() override {
    std::error_code ec;
    // The overload with an error code reports a failed removal instead of throwing, which would
    // end the program when it happens in a destructor.
    fs::remove_all(root_, ec);
  }
  void write(const std::string& relative, const std::string& text) {
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before a load reads it.
    std::ofstream(root_ / relative) << text;
  }
  fs::path root_;
};

TEST_F(SceneLoadTest, HappensAtTheEndOfTheFrameAndKeepsOnlyTheSurvivors) {
  TraceSubsystem sys(trace);
  world.add_subsystem(&sys);
  Probe* thing = object_with_probe("thing");
  object_with_probe("thing_child", &thing->object());
  Probe* keeper = object_with_probe("keeper");
  // Carries no mark of its own and survives only as part of keeper's tree.
  Probe* keeper_child = object_with_probe("keeper_child", &keeper->object());
  world.dont_destroy_on_load(keeper->object());
  // Marked to survive, but destroyed this frame: destructions come before the load.
  Probe* doomed = object_with_probe("doomed");
  world.dont_destroy_on_load(doomed->object());
  Probe::class_flag = 7;
  const Handle<Object> thing_h = thing->object().handle();
  frame();
  object_with_probe("asker", nullptr, {{Step::Frame, [&](Probe&) {
                                          // Asked for ahead of the destruction, to show that the
                                          // order of the requests does not matter: the destruction
                                          // is still carried out first.
                                          EXPECT_TRUE(world.load_scene(1));
                                          world.destroy(doomed->object());
                                        }}});
  take();

  frame();
  EXPECT_FALSE(thing_h);
  EXPECT_EQ(world.find_object("thing_child", true), nullptr);
  ASSERT_EQ(world.find_object("keeper"), &keeper->object());
  EXPECT_EQ(world.find_object("keeper/keeper_child"), &keeper_child->object());
  EXPECT_EQ(Probe::class_flag, 7);
  EXPECT_EQ(world.active_scene_index(), 1);
  EXPECT_EQ(world.active_scene_name(), "level");

  // asker was made last and is last in scene order, so its OnOverlay closes the steps. What
  // follows is the work at the end of the frame.
  Trace tail(std::find(trace.begin(), trace.end(), "asker.OnOverlay") + 1, trace.end());
  // First the requested destruction, then the old scene tree by tree, each tree disabled as a
  // whole before its first OnDestroyed. The new scene is loaded only after that, and still before
  // sys.end_frame.
  EXPECT_EQ(tail, (Trace{"doomed.OnDisable", "doomed.OnDestroyed", "thing.OnDisable",
                         "thing_child.OnDisable", "thing.OnDestroyed", "thing_child.OnDestroyed",
                         "asker.OnDisable", "asker.OnDestroyed", "fresh.OnLoad", "fresh.OnEnable",
                         "sys.end_frame"}));
  EXPECT_EQ(world.content_error(), "");
  EXPECT_NE(world.find_object("fresh"), nullptr);
  take();

  frame();
  // A survivor just goes on stepping: it is not enabled or begun again.
  EXPECT_EQ(of("keeper"), (Trace{"OnFrame", "OnLateFrame", "OnOverlay"}));
  world.remove_subsystem(&sys);
}

TEST_F(SceneLoadTest, TheNewSceneIsMadeAndLoadedAfterTheOldOneIsGone) {
  object_with_probe("old");
  // Asked for between two frames, the load still waits for the end of the next one, so old gets a
  // whole frame first.
  EXPECT_TRUE(world.load_scene("level"));
  take();
  frame();
  ASSERT_EQ(world.content_error(), "");
  EXPECT_EQ(take(), (Trace{"old.OnBegin", "old.OnFrame", "old.OnLateFrame", "old.OnOverlay",
                           "old.OnDisable", "old.OnDestroyed", "fresh.OnLoad", "fresh.OnEnable"}));
  frame();
  EXPECT_EQ(of("fresh"), (Trace{"OnBegin", "OnFrame", "OnLateFrame", "OnOverlay"}));
}

TEST_F(SceneLoadTest, ASurvivorMadeInTheFrameOfTheLoadStillBegins) {
  bool asked = false;
  object_with_probe("asker", nullptr, {{Step::Frame, [&](Probe&) {
                                          if (std::exchange(asked, true)) return;
                                          Probe* late = object_with_probe("late");
                                          // late has not begun when the load comes at the end of
                                          // this frame. Its pending OnBegin must not be dropped
                                          // along with the old scene.
                                          world.dont_destroy_on_load(late->object());
                                          world.load_scene("menu");
                                        }}});
  frame();
  take();
  frame();
  EXPECT_EQ(of("late"), (Trace{"OnBegin", "OnFrame", "OnLateFrame", "OnOverlay"}));
}

TEST_F(SceneLoadTest, SurvivorsKeepTheirDelayedCallsAndSequences) {
  Probe* keeper = object_with_probe("keeper");
  world.dont_destroy_on_load(keeper->object());
  keeper->invoke_repeating("ping", 0.0, 0.1);
  // The probe is a parameter and not a capture. Captures live in the lambda object, a temporary
  // that is gone after this statement, while parameters are kept in the coroutine's own frame.
  keeper->start_sequence([](Probe& p) -> Sequence {
    for (;;) {
      co_await seconds(0.1);
      ++p.count;
    }
  }(*keeper));
  // Carried out at the end of the first of the five frames, so four of the five pings and counts
  // come after the load.
  world.load_scene(0);
  frames(5, 0.1);
  EXPECT_EQ(keeper->pings, 5);
  EXPECT_EQ(keeper->count, 5);
}

TEST_F(SceneLoadTest, AMarkOnAChildKeepsItsWholeTree) {
  Probe* root = object_with_probe("root");
  Probe* child = object_with_probe("child", &root->object());
  world.dont_destroy_on_load(child->object());
  // The mark goes up to the root, because a child could not stay in place if its parent were taken
  // away.
  EXPECT_TRUE(root->object().survives_scene_loads());
  world.load_scene(0);
  frame();
  EXPECT_EQ(world.find_object("root/child"), &child->object());
}

struct UnknownScene {
  const char* name;
  bool (*ask)(World&);
  // The message has to name what was asked for, so each case looks for its own text.
  const char* logged;
};
void PrintTo(const UnknownScene& c, std::ostream* os) {
  *os << c.name;
}

class UnknownSceneTest : public SceneLoadTest,
                         public ::testing::WithParamInterface<UnknownScene> {};

TEST_P(UnknownSceneTest, IsLoggedAndLoadsNothing) {
  Probe* p = object_with_probe("p");
  EXPECT_FALSE(GetParam().ask(world));
  EXPECT_EQ(log_count(GetParam().logged), 1);
  // Frames in which a request kept by mistake would be carried out and destroy p.
  frames(2);
  EXPECT_EQ(world.find_object("p"), &p->object());
  EXPECT_EQ(count_of("p.OnDestroyed"), 0);
  // Still the value from before any load, since a refused request leaves the active scene alone.
  EXPECT_EQ(world.active_scene_index(), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, UnknownSceneTest,
    ::testing::Values(UnknownScene{"Index", [](World& w) { return w.load_scene(5); },
                                   "no scene at build index 5"},
                      UnknownScene{"NegativeIndex", [](World& w) { return w.load_scene(-1); },
                                   "no scene at build index -1"},
                      UnknownScene{"Name", [](World& w) { return w.load_scene("nowhere"); },
                                   "no scene named \"nowhere\""}),
    test_support::NameField());

TEST_F(SceneLoadTest, ARequestOutlivesAChangeOfTheSceneList) {
  object_with_probe("old");
  ASSERT_TRUE(world.load_scene(1));
  // The new list has neither an index 1 nor a scene called level. The load still arrives there, so
  // the request holds on to what it found when it was made.
  world.set_scene_list({{"other", "scenes/menu.json", 0}});
  frame();
  EXPECT_EQ(world.find_object("old"), nullptr);
  EXPECT_EQ(world.active_scene_name(), "level");
}

}  // namespace
}  // namespace engine::test
