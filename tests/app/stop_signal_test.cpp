// A headless run stopped by SIGTERM or SIGINT ends as a closed window does: the loop ends, the
// progress that was only in memory is saved, and the status says whether a script was cut short.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/store/key_value_store.h"
#include "tests/app/program_run.h"

namespace {

namespace fs = std::filesystem;
using app::test::read_text;

const fs::path kContent = fs::path(RATGAME_SOURCE_DIR) / "content";

class StopSignal : public app::test::ProgramTest {
 protected:
  pid_t start(const std::vector<std::string>& args) { return app::test::start_program(dir_, args); }
};

// Waits until SQLite's journal appears in `data` (a save has begun), at most `limit`.
bool journal_appears(const fs::path& data, std::chrono::seconds limit) {
  const int watch = inotify_init1(IN_CLOEXEC);
  if (watch < 0 || inotify_add_watch(watch, data.c_str(), IN_CREATE) < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool seen = false;
  char buffer[4096] __attribute__((aligned(alignof(inotify_event))));
  while (!seen && std::chrono::steady_clock::now() < deadline) {
    pollfd p{watch, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = read(watch, buffer, sizeof buffer);
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      seen = seen || (event->len > 0 && std::string(event->name) == "progress.sqlite-journal");
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  close(watch);
  return seen;
}

// Waits until `file` holds `text` (the program has come that far), at most `limit`.
bool file_shows(const fs::path& file, const std::string& text, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (read_text(file).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Level 1 cleared, the next-level exit taken (which writes "lvl_load" = 1 without a save of its
// own), then a long wait that the signal cuts short: the key reaches the disk all the same.
TEST_F(StopSignal, StopsAScriptedRunSavedAndNamesTheLineItStoppedIn) {
  for (int signal : {SIGTERM, SIGINT}) {
    const char* name = signal == SIGTERM ? "SIGTERM" : "SIGINT";
    SCOPED_TRACE(name);
    const fs::path data = dir_ / name;
    { engine::KeyValueStore(engine::store_file_in(data)).set_int("mainSound", 1); }
    const fs::path script = dir_ / "level1_then_wait.txt";
    std::ofstream(script) << read_text(kContent / "scripts" / "levels" / "level1.txt")
                          << "click Cleared/NextButton\nwait 100000s\nexpect scene == 7\n";
    const pid_t pid = start(
        {"--headless", "--scene", "1", "--script", script.string(), "--data-dir", data.string()});
    // The clear's save is under way; the exit click follows within two seconds of game time.
    ASSERT_TRUE(journal_appears(data, std::chrono::seconds(60)));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(pid, signal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the signal killed the run";
    const std::string err = read_text(dir_ / "stderr.txt");
    EXPECT_EQ(WEXITSTATUS(status), 1) << err;
    EXPECT_NE(err.find("wait 100000s: not finished; the run was stopped by " + std::string(name)),
              std::string::npos)
        << err;
    EXPECT_NE(read_text(dir_ / "stdout.txt").find("ratgame: stopped after"), std::string::npos);
    engine::KeyValueStore after(engine::store_file_in(data));
    EXPECT_EQ(after.get_int("lvl_load"), 1);
    EXPECT_EQ(after.get_int("Lock1"), 1);
  }
}

// The menu rewrites "mainSound" every frame and never saves it itself; stopped without a script,
// the run saves it and finishes with 0, as a window closed by its player does.
TEST_F(StopSignal, StopsAPlainRunSavedWithStatusZero) {
  const fs::path data = dir_ / "data";
  const pid_t pid = start({"--headless", "--frames", "100000000", "--data-dir", data.string()});
  // In the frame loop (the menu puts its banner up in its first frame), far from the frame
  // count. A fixed sleep was too short for a sanitizer build on a loaded machine, whose start
  // alone can take longer.
  ASSERT_TRUE(file_shows(dir_ / "stderr.txt", "ads: banner shown", std::chrono::seconds(60)));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the signal killed the run";
  EXPECT_EQ(WEXITSTATUS(status), 0) << read_text(dir_ / "stderr.txt");
  EXPECT_NE(read_text(dir_ / "stdout.txt").find("ratgame: finished after"), std::string::npos);
  EXPECT_TRUE(engine::KeyValueStore(engine::store_file_in(data)).has_key("mainSound"));
}

}  // namespace
