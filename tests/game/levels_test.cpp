// Acceptance: the shipped levels played as a player would, headless, from the scripts in
// content/scripts/levels. Clears go through the program itself (app::run, a fresh data folder
// per test); the failure and exit paths run the same frame loop in this process so that the
// test can look at what no script can see: the time scale and the clip the rat plays.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/run.h"
#include "app/script.h"
#include "engine/anim/animation.h"
#include "engine/content/loader.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/register_engine_components.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/rect.h"
#include "game/level/gameplay.h"
#include "game/register_game_components.h"
#include "tests/game/program_fixture.h"

namespace {
namespace fs = std::filesystem;

const fs::path kContent = fs::path(RATGAME_SOURCE_DIR) / "content";
const fs::path kScripts = kContent / "scripts" / "levels";
// The program's default headless step.
constexpr double kFrame = 1.0 / 60.0;
// Far more frames than any of these scripts needs (the longest plays about 75 s).
constexpr int kFrameLimit = 60 * 300;
// How soon after one press a person makes the next.
constexpr double kPersonsPace = 0.15;

std::string read_text(const fs::path& file) {
  std::ifstream in(file);
  EXPECT_TRUE(in) << "cannot read " << file;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The frame loop of the program in this process, on the shipped content and a given data folder.
class Session {
 public:
  Session(const fs::path& data_dir, int build_index) : store_(engine::store_file_in(data_dir)) {
    engine::Registry& registry = engine::Registry::global();
    engine::register_engine_components(registry);
    game::register_game_components(registry);
    world_ = std::make_unique<engine::World>(registry);
    std::string error;
    EXPECT_TRUE(engine::content::load_content_folder(*world_, kContent, error)) << error;
    world_->set_store(&store_);
    const engine::SceneEntry* entry = world_->find_scene(build_index);
    EXPECT_NE(entry, nullptr) << "no scene at build index " << build_index;
    if (entry) {
      EXPECT_TRUE(world_->load_scene_now(*entry)) << world_->content_error();
    }
  }
  ~Session() {
    // Components may still write progress while they are torn down.
    world_.reset();
    store_.flush();
  }

  // Plays a script to its end. Empty when it passed, otherwise what went wrong. With `hurried`,
  // every press (click, press, hold, key, button) that came less than kPersonsPace of real time
  // after the one before is written there, as its script line.
  std::string play(const std::string& script, std::vector<std::string>* hurried = nullptr) {
    std::vector<app::ScriptCommand> commands;
    std::string error;
    if (!app::parse_script(script, commands, error)) return error;
    const std::vector<app::ScriptCommand> lines = commands;
    app::ScriptRunner runner(std::move(commands));
    runner.set_echo(false);
    size_t started = 0;
    double last_press = -1.0;
    auto note_presses = [&] {
      for (; started < runner.commands_done() && started < lines.size(); ++started) {
        const std::string& verb = lines[started].verb;
        if (verb != "click" && verb != "press" && verb != "hold" && verb != "key" &&
            verb != "button") {
          continue;
        }
        const double now = world_->time().real_time;
        if (hurried && last_press >= 0.0 && now - last_press < kPersonsPace - 1e-6) {
          hurried->push_back("line " + std::to_string(lines[started].line) + ": " +
                             lines[started].text);
        }
        last_press = now;
      }
    };
    for (int i = 0; i < kFrameLimit; ++i) {
      const app::ScriptRunner::Status status = runner.before_frame(*world_);
      note_presses();
      switch (status) {
        case app::ScriptRunner::Status::Failed:
          return runner.failure();
        case app::ScriptRunner::Status::Passed:
          return "";
        case app::ScriptRunner::Status::Running:
          break;
      }
      world_->step_frame(kFrame);
      if (!world_->content_error().empty()) return "content error: " + world_->content_error();
    }
    return "the script did not end within " + std::to_string(kFrameLimit) + " frames";
  }

  engine::World& world() { return *world_; }
  engine::Animation& rat_clips() {
    engine::Object* rat = world_->find_with_tag("Player");
    EXPECT_NE(rat, nullptr);
    engine::Animation* clips = rat ? rat->get_component<engine::Animation>() : nullptr;
    EXPECT_NE(clips, nullptr);
    return *clips;
  }

 private:
  engine::KeyValueStore store_;
  std::unique_ptr<engine::World> world_;
};

class LevelPlay : public game::test::ProgramTest {
 protected:
  void store(const std::string& key, int value) { ProgramTest::store({{key, value}}); }
};

class LevelClear : public LevelPlay, public ::testing::WithParamInterface<int> {};

TEST_P(LevelClear, PlayingTheLevelClearsItAndPaysOnce) {
  const int level = GetParam();
  const std::string n = std::to_string(level);
  store("GameScore", 150);  // coins from before, so that the test sees the reward added
  std::string err;
  ASSERT_EQ(run_program(n, kScripts / ("level" + n + ".txt"), &err), 0) << err;
  EXPECT_EQ(stored("Lock" + n), 1);
  EXPECT_EQ(stored("Lock" + std::to_string(level + 1)), 0);
  // The clear repeats while the goal holds; the reward is paid once.
  EXPECT_EQ(stored("GameScore"), 350);

  // The next start of the game, with the same saved progress.
  ASSERT_EQ(run_program_text("0",
                             "expect scene == 0\nexpect store GameScore == 350\n"
                             "expect store Lock" +
                                 n + " == 1\n",
                             &err),
            0)
      << err;
}

// The program itself, as CI starts it: a process of its own, its exit status and what it saved.
TEST_F(LevelPlay, TheProgramClearsLevelOneHeadlessInAProcessOfItsOwn) {
  const fs::path output = data_ / "output.txt";
  const std::vector<std::string> args = {RATGAME_BINARY, "--headless",
                                         "--content",    kContent.string(),
                                         "--data-dir",   data_.string(),
                                         "--scene",      "1",
                                         "--script",     (kScripts / "level1.txt").string()};
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      dup2(fd, STDOUT_FILENO);
      dup2(fd, STDERR_FILENO);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << read_text(output);
  EXPECT_EQ(WEXITSTATUS(status), 0) << read_text(output);
  EXPECT_EQ(stored("Lock1"), 1);
  EXPECT_EQ(stored("GameScore"), 200);
}

// A player who keeps the pick control held while walking from one burger to the next eats them
// one at a time: each burger is counted, and level 1 still has the three it needs.
TEST_F(LevelPlay, HoldingThePickFromOneBurgerToTheNextStillCountsEachBurger) {
  std::string err;
  ASSERT_EQ(run_program_text("1",
                             "wait 10.1s\nclick StartButton\n"
                             "walk_to Burger1 within 0.3 timeout 10s\n"
                             "press PickBurger\n"
                             "walk_to Burger2 within 0.3 timeout 10s\n"
                             "wait 0.3s\n"
                             "release PickBurger\n"
                             "expect count tag:burger == 2\n"
                             "expect inactive PickBurger\n"
                             "click EatBurger\nwait 1.1s\n"
                             "expect gameplay.burgers_amount == 1\n"
                             "hold PickBurger 0.2s\nclick EatBurger\nwait 1.1s\n"
                             "expect gameplay.burgers_amount == 2\n"
                             "walk_to Burger3 within 0.3 timeout 10s\n"
                             "hold PickBurger 0.2s\nclick EatBurger\nwait 1.1s\n"
                             "expect gameplay.burgers_amount == 3\n"
                             "expect gameplay.number == 3\n",
                             &err),
            0)
      << err;
  EXPECT_EQ(stored("Lock1"), 1);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelClear, ::testing::Values(1, 3, 5, 6, 7, 8, 11),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return "Level" + std::to_string(p.param);
                         });

// Every scene of the build list loads without a content fault, and every level plays its intro,
// briefing, task panel with its four views and pause page without a line of complaint in the log:
// levels whose goals need animals or shirt spots run as well, they only cannot be won yet.
class EveryLevel : public LevelPlay, public ::testing::WithParamInterface<int> {};

TEST_P(EveryLevel, LoadsAndPlaysWithoutAFault) {
  const int level = GetParam();
  Session s(data_, level);
  ASSERT_EQ(s.world().active_scene_index(), level);
  const float countdown = level == 4 || level == 7     ? 60.0f
                          : level == 10 || level == 11 ? 150.0f
                                                       : 200.0f;
  ASSERT_EQ(s.play("expect gameplay.number == 0\n"
                   "expect active StartCamera\n"
                   "wait 10.1s\n"
                   "click StartButton\n"
                   "expect gameplay.number == 1\n"
                   "wait 3s\n"
                   "click TasksButton\n"
                   "expect gameplay.timer_bool == false\n"
                   "click LevelUI/TaskScreen/Tasks/Task1\n"
                   "wait 1s\n"
                   "expect inactive MainCamera\n"
                   "click LevelUI/TaskScreen/Tasks/Task2\n"
                   "click LevelUI/TaskScreen/Tasks/Task3\n"
                   "click LevelUI/TaskScreen/Tasks/Task4\n"
                   "expect Camera_trns_task_view.numb == 3\n"
                   "wait 1s\n"
                   "click CloseTasks\n"
                   "frames 1\n"
                   "expect active MainCamera\n"
                   "click PauseButton\n"
                   "frames 1\n"
                   "expect gameplay.number == 4\n"
                   "expect active Paused\n"
                   "click ResumeButton\n"
                   "frames 1\n"
                   "expect gameplay.number == 1\n"
                   "wait 1s\n"),
            "");
  // Counted while playing only: 3 s before the panel and 1 s after it.
  EXPECT_NEAR(s.world().find_single<game::gameplay>()->timer, countdown - 4.0f, 0.1f);
  for (const std::string& line : engine::Log::lines()) {
    EXPECT_TRUE(line.starts_with("ads: ") || line.starts_with("scene loaded: "))
        << "level " << level << " logged: " << line;
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel, ::testing::Range(1, 13),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return "Level" + std::to_string(p.param);
                         });

// Every script that plays a level plays it as a person can: its presses at least 0.15 s apart.
struct ShippedScript {
  const char* file;
  int level;
};
void PrintTo(const ShippedScript& c, std::ostream* os) {
  *os << c.file << " on level " << c.level;
}

class LevelScriptPace : public LevelPlay, public ::testing::WithParamInterface<ShippedScript> {};

TEST_P(LevelScriptPace, PressesComeAtAPersonsPace) {
  const ShippedScript& p = GetParam();
  Session s(data_, p.level);
  std::vector<std::string> hurried;
  ASSERT_EQ(s.play(read_text(kScripts / p.file), &hurried), "");
  for (const std::string& press : hurried) ADD_FAILURE() << p.file << " " << press;
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LevelScriptPace,
    ::testing::Values(ShippedScript{"level1.txt", 1}, ShippedScript{"level2.txt", 2},
                      ShippedScript{"level2_back_to_back.txt", 2}, ShippedScript{"level3.txt", 3},
                      ShippedScript{"level4.txt", 4}, ShippedScript{"level5.txt", 5},
                      ShippedScript{"level6.txt", 6}, ShippedScript{"level6_man.txt", 6},
                      ShippedScript{"level7.txt", 7}, ShippedScript{"level7_death.txt", 7},
                      ShippedScript{"level7_timeout.txt", 7}, ShippedScript{"level8.txt", 8},
                      ShippedScript{"level9.txt", 9}, ShippedScript{"level10.txt", 10},
                      ShippedScript{"level11.txt", 11}, ShippedScript{"level12.txt", 12}),
    [](const ::testing::TestParamInfo<ShippedScript>& info) {
      std::string name = info.param.file;
      name = name.substr(0, name.find('.'));
      return name;
    });

TEST_F(LevelPlay, TheMenuSceneLoadsAtBuildIndexZero) {
  Session s(data_, 0);
  ASSERT_EQ(s.play("frames 3\nexpect scene == 0\n"), "");
  EXPECT_EQ(s.world().find_single<game::gameplay>(), nullptr);
}

TEST_F(LevelPlay, TimeOutFailsLevel7AndRestartBeginsItAfresh) {
  Session s(data_, 7);
  ASSERT_EQ(s.play(read_text(kScripts / "level7_timeout.txt")), "");
  // A time-out does not freeze the house: play goes on behind the failed page.
  EXPECT_FLOAT_EQ(s.world().time().time_scale, 1.0f);
  const double failed_at = s.world().time().game_time;
  ASSERT_EQ(s.play("wait 0.5s\nexpect gameplay.number == 2\n"), "");
  EXPECT_NEAR(s.world().time().game_time - failed_at, 0.5, 0.02);

  ASSERT_EQ(s.play("click RestartButton\n"
                   "frames 2\n"
                   "expect scene == 7\n"
                   "expect gameplay.number == 0\n"
                   "expect gameplay.timer == 60\n"
                   "expect active Intro\n"
                   "expect inactive Failed\n"
                   "expect player_interact.drink_bar.fill == 0\n"
                   "wait 3.1s\n"
                   "expect scene == 7\n"
                   "expect gameplay.number == 0\n"),
            "");
  EXPECT_EQ(s.world().store()->get_int("Lock7"), 0);
  EXPECT_EQ(s.world().store()->get_int("GameScore"), 0);
}

// The intro skipped with a key, and again after a restart: the briefing opens at once.
TEST_F(LevelPlay, SpaceOrReturnSkipsTheIntroAlsoAfterARestart) {
  Session s(data_, 3);
  ASSERT_EQ(s.play("wait 1s\n"
                   "expect inactive FirstTask\n"
                   "key Space\n"
                   "expect active FirstTask\n"
                   "expect gameplay.number == 0\n"
                   "click StartButton\n"
                   "expect gameplay.number == 1\n"
                   "wait 1s\n"
                   "click PauseButton\n"
                   "wait 0.2s\n"
                   "click LevelUI/Pages/Paused/RestartButton\n"
                   "frames 2\n"
                   "expect gameplay.number == 0\n"
                   "wait 0.5s\n"
                   "expect inactive FirstTask\n"
                   "key Return\n"
                   "expect active FirstTask\n"
                   "wait 10s\n"
                   "expect active FirstTask\n"
                   "expect gameplay.timer == 200\n"),
            "");
}

TEST_F(LevelPlay, DeathPlaysTheDeathClipThenFreezesTheFailedLevelAndHomeLeavesForTheMenu) {
  store("lvl_load", 1);
  Session s(data_, 7);
  // The script empties the health bar, then finds the level still in play 0.9 s later and failed
  // 1.1 s later.
  ASSERT_EQ(s.play(read_text(kScripts / "level7_death.txt")), "");
  EXPECT_FLOAT_EQ(s.world().time().time_scale, 0.0f);
  engine::Animation& clips = s.rat_clips();
  EXPECT_TRUE(clips.is_playing("Death"));
  // It started with the death, 1.1 s of game time ago, at 0.4 of its speed.
  EXPECT_NEAR(clips.time("Death"), 1.1f * 0.4f, 0.05f);

  const double frozen_at = s.world().time().game_time;
  ASSERT_EQ(s.play("wait 1s\nexpect gameplay.number == 2\nexpect active Failed\n"), "");
  EXPECT_DOUBLE_EQ(s.world().time().game_time, frozen_at);

  // Home restores the time scale, shows the leaving page and loads the menu 3 s later.
  ASSERT_EQ(s.play("click HomeButton\n"
                   "frames 1\n"
                   "expect gameplay.number == 5\n"
                   "expect active Leaving\n"
                   "expect store lvl_load == 0\n"
                   "wait 2.8s\n"
                   "expect scene == 7\n"
                   "wait 0.3s\n"
                   "expect scene == 0\n"),
            "");
  EXPECT_FLOAT_EQ(s.world().time().time_scale, 1.0f);
  EXPECT_EQ(s.world().store()->get_int("Lock7"), 0);
}

TEST_F(LevelPlay, NextLevelLeavesForTheMenuOnItsLevelListThreeSecondsLater) {
  Session s(data_, 1);
  ASSERT_EQ(s.play(read_text(kScripts / "level1.txt")), "");
  ASSERT_EQ(s.play("click NextButton\n"
                   "wait 2.9s\n"
                   "expect scene == 1\n"
                   "expect active Cleared\n"
                   "expect store lvl_load == 1\n"
                   "wait 0.2s\n"
                   "expect scene == 0\n"
                   "frames 2\n"
                   "expect active Menu/UI/Pages/Levels\n"
                   "expect active Menu/UI/Pages/Levels/NextMark\n"),
            "");
  EXPECT_EQ(s.world().store()->get_int("GameScore"), 200);
  EXPECT_EQ(s.world().store()->get_int("Lock1"), 1);

  // The mark stands behind level 2's button, and one click on it starts level 2.
  const auto* mark = s.world().find_object("Menu/UI/Pages/Levels/NextMark");
  const auto* next = s.world().find_object("Menu/UI/Pages/Levels/Level2");
  ASSERT_NE(mark, nullptr);
  ASSERT_NE(next, nullptr);
  const auto* mark_rect = mark->get_component<engine::RectPlacement>();
  const auto* next_rect = next->get_component<engine::RectPlacement>();
  EXPECT_EQ(mark_rect->offset, next_rect->offset);
  EXPECT_GT(mark_rect->size.x, next_rect->size.x);
  ASSERT_EQ(s.play("click Menu/UI/Pages/Levels/Level2\n"
                   "wait 3.1s\n"
                   "expect scene == 2\n"),
            "");
}

}  // namespace
