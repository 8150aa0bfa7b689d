// A cleared level's reward and the unlock it earns reach the disk together or not at all: in one
// transaction when the level is cleared, and so whole or not at all when the game is killed at
// any moment around the clear. Kept apart, a kill between them kept the coins and lost the
// level, and the replay paid again.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/demo_components.h"
#include "destruction/register_destruction_components.h"
#include "engine/content/loader.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/register_engine_components.h"
#include "engine/store/key_value_store.h"
#include "game/level/gameplay.h"
#include "game/register_game_components.h"
#include "tests/app/program_run.h"

namespace {

namespace fs = std::filesystem;

const fs::path kContent = fs::path(RATGAME_SOURCE_DIR) / "content";
const fs::path kLevel1Script = kContent / "scripts" / "levels" / "level1.txt";

using ClearSave = app::test::ProgramTest;

TEST_F(ClearSave, TheRewardAndTheUnlockAreOneTransaction) {
  engine::Registry& registry = engine::Registry::global();
  engine::register_engine_components(registry);
  game::register_game_components(registry);
  destruction::register_destruction_components(registry);
  app::register_demo_components(registry);
  engine::KeyValueStore store(engine::store_file_in(dir_));
  {
    engine::World world(registry);
    std::string error;
    ASSERT_TRUE(engine::content::load_content_folder(world, kContent, error)) << error;
    world.set_store(&store);
    const engine::SceneEntry* level1 = world.find_scene(1);
    ASSERT_NE(level1, nullptr);
    ASSERT_TRUE(world.load_scene_now(*level1)) << world.content_error();
    world.step_frame(1.0 / 60.0);
    game::gameplay* level = world.find_single<game::gameplay>();
    ASSERT_NE(level, nullptr);

    const uint64_t before = store.commits();
    level->cleared();
    EXPECT_EQ(store.commits(), before + 1) << "the reward and the unlock were saved apart";
    EXPECT_EQ(store.unsaved_keys(), 0u);
    engine::KeyValueStore on_disk(engine::store_file_in(dir_));
    EXPECT_EQ(on_disk.get_int("GameScore"), 200);
    EXPECT_EQ(on_disk.get_int("Lock1"), 1);

    // The clear repeats while the goal holds; it pays once and has nothing more to save.
    level->cleared();
    EXPECT_EQ(store.commits(), before + 1);
  }
}

// Blocks until `name` is created in the folder `watch` watches, or the child ends.
bool wait_for_creation(int watch, const std::string& name, pid_t child) {
  char buffer[4096] __attribute__((aligned(alignof(inotify_event))));
  for (;;) {
    pollfd p{watch, POLLIN, 0};
    const int ready = poll(&p, 1, 20);
    if (ready == 0) {
      int status = 0;
      if (waitpid(child, &status, WNOHANG) == child) return false;
      continue;
    }
    const ssize_t n = read(watch, buffer, sizeof buffer);
    if (n <= 0) return false;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0 && name == event->name) return true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

// The program plays level 1 by its script in a child process and is killed with SIGKILL at a
// random moment after the clear's save has begun (the journal SQLite writes first), or at a
// random moment of the whole run. Whatever the moment, the coins and the unlock are both on
// disk or neither is. RATGAME_KILL_TRIALS sets the number of trials (100 by default).
TEST_F(ClearSave, AKillAtAnyMomentAroundAClearKeepsCoinsAndUnlockTogether) {
  int trials = 100;
  if (const char* env = std::getenv("RATGAME_KILL_TRIALS")) trials = std::atoi(env);
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> after_journal_us(0, 3000);
  std::uniform_int_distribution<int> anywhere_us(0, 60000);
  int both = 0, neither = 0, killed = 0;
  for (int trial = 0; trial < trials; ++trial) {
    const fs::path data = dir_ / ("trial-" + std::to_string(trial));
    {
      // An existing store, so that the first journal of the run is the clear's.
      engine::KeyValueStore seed(engine::store_file_in(data));
      seed.set_int("mainSound", 0);
    }
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, data.c_str(), IN_CREATE), 0);
    const pid_t pid =
        app::test::start_program(dir_, {"--headless", "--scene", "1", "--script",
                                        kLevel1Script.string(), "--data-dir", data.string()});
    ASSERT_GE(pid, 0);
    if (trial % 5 == 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(anywhere_us(random)));
    } else if (wait_for_creation(watch, "progress.sqlite-journal", pid)) {
      std::this_thread::sleep_for(std::chrono::microseconds(after_journal_us(random)));
    }
    close(watch);
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (WIFSIGNALED(status)) {
      ++killed;
    } else {
      ASSERT_EQ(WEXITSTATUS(status), 0) << "trial " << trial << ": the level was not cleared";
    }
    engine::KeyValueStore after(engine::store_file_in(data));
    const int coins = after.get_int("GameScore");
    const int lock = after.get_int("Lock1");
    EXPECT_TRUE((coins == 200 && lock == 1) || (coins == 0 && lock == 0))
        << "trial " << trial << ": " << coins << " coins and Lock1 = " << lock;
    (coins == 200 ? both : neither) += 1;
  }
  RecordProperty("trials", trials);
  RecordProperty("killed", killed);
  RecordProperty("saved_both", both);
  RecordProperty("saved_neither", neither);
  std::printf("kill trials: %d, killed %d, coins and unlock kept %d, neither %d\n", trials, killed,
              both, neither);
}

}  // namespace
