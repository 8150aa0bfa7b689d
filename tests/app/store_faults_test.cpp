// Saved progress that cannot be kept is never reported as success: a data folder that cannot
// keep it is refused at start, changes still unsaved at exit give their own status, a store
// locked by another process costs the game no frames, and a link planted at the store's file is
// refused and left alone. Each case runs the program on level 1 and its script, as a player's
// clear would.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/run.h"
#include "engine/core/log.h"
#include "engine/store/key_value_store.h"
#include "tests/app/program_run.h"

namespace {

namespace fs = std::filesystem;
using app::test::read_text;

const fs::path kContent = fs::path(RATGAME_SOURCE_DIR) / "content";
const fs::path kLevel1Script = kContent / "scripts" / "levels" / "level1.txt";

int count_of(const std::string& text, const std::string& piece) {
  int n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

int lines_in(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  double seconds = 0.0;
};

// How the program is started: in this process, or as the real binary in a child that may run
// as an unprivileged user (so that a read-only folder is read-only even for root) and with a
// limit on the size of the files it writes (a disk that fills up).
struct Child {
  bool unprivileged = false;
  rlim_t file_size_limit = 0;
};

class StoreFaults : public app::test::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // An unprivileged child must reach its data folder.
    std::filesystem::permissions(dir_, std::filesystem::perms::all);
  }

  std::vector<std::string> level1_args(const fs::path& data) const {
    return {"--headless",           "--content",  kContent.string(), "--scene", "1", "--script",
            kLevel1Script.string(), "--data-dir", data.string()};
  }

  Outcome run_here(const std::vector<std::string>& args) {
    Outcome o;
    engine::Log::clear();
    const auto start = std::chrono::steady_clock::now();
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    o.status = app::run(args);
    o.err = ::testing::internal::GetCapturedStderr();
    o.out = ::testing::internal::GetCapturedStdout();
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The log's lines reach stderr only when echo is on; the test reads them from there.
    for (const auto& line : engine::Log::lines()) o.err += line + "\n";
    return o;
  }

  Outcome run_child(const std::vector<std::string>& args, const Child& how) {
    const app::test::Output o = app::test::run_program(dir_, args, [&how] {
      if (how.unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
        _exit(121);
      if (how.file_size_limit > 0) {
        signal(SIGXFSZ, SIG_IGN);  // writes past the limit fail instead of killing the program
        rlimit limit{how.file_size_limit, how.file_size_limit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(122);
      }
    });
    return {o.status, o.out, o.err, 0.0};
  }
};

TEST_F(StoreFaults, ADataFolderThatCannotKeepProgressIsRefusedAtStart) {
  struct Case {
    const char* what;
    Child how;
    std::function<fs::path(const fs::path&)> make;  // makes the data folder under a fresh one
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a file",
       {},
       [](const fs::path& at) {
         std::ofstream(at / "data") << "not a folder";
         return at / "data";
       },
       "is a file, not a folder"},
      {"below a file",
       {},
       [](const fs::path& at) {
         std::ofstream(at / "data") << "not a folder";
         return at / "data" / "ratgame";
       },
       "cannot be made"},
      {"a read-only folder",
       {true, 0},
       [](const fs::path& at) {
         fs::create_directories(at / "data");
         fs::permissions(at / "data", fs::perms::owner_read | fs::perms::owner_exec |
                                          fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
         return at / "data";
       },
       "does not take new files"},
      {"a full disk",
       {true, 1024},
       [](const fs::path& at) {
         fs::create_directories(at / "data");
         fs::permissions(at / "data", fs::perms::all);
         return at / "data";
       },
       "has no room for saved progress"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path at = dir_ / ("case-" + std::to_string(++n));
    fs::create_directories(at);
    fs::permissions(at, fs::perms::all);
    const fs::path data = c.make(at);
    const Outcome o = run_child(level1_args(data), c.how);
    EXPECT_EQ(o.status, 2) << c.what << "\n" << o.err;
    EXPECT_NE(o.err.find("ratgame: data folder \"" + data.string() + "\" " + c.message),
              std::string::npos)
        << c.what << "\n"
        << o.err;
    EXPECT_EQ(lines_in(o.err), 1) << c.what << "\n" << o.err;
    EXPECT_EQ(o.out.find("finished"), std::string::npos) << c.what;
  }
}

// The disk fills up during play: the clear's save fails, and so does the last one at exit. The
// run says how much is lost and ends with its own status, not "finished" and 0.
TEST_F(StoreFaults, ChangesThatCannotBeSavedByTheEndGiveTheirOwnStatus) {
  const fs::path data = dir_ / "data";
  { engine::KeyValueStore(engine::store_file_in(data)).set_int("mainSound", 1); }
  fs::permissions(data, fs::perms::all);
  fs::permissions(engine::store_file_in(data), fs::perms::all);
  // Room for the start's write check, not for a save's journal.
  const Outcome o = run_child(level1_args(data), {true, 5 * 1024});
  EXPECT_EQ(o.status, 3) << o.err;
  EXPECT_NE(o.out.find("ratgame: stopped after"), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find("finished"), std::string::npos) << o.out;
  EXPECT_EQ(count_of(o.err, "are lost at exit"), 1) << o.err;
  EXPECT_EQ(count_of(o.err, "could not save"), 1) << o.err;
  EXPECT_EQ(count_of(o.err, "store:"), 2) << o.err;
  engine::KeyValueStore after(engine::store_file_in(data));
  EXPECT_EQ(after.get_int("Lock1"), 0);
}

// Another process holds the store through the whole of level 1: the run takes about as long as
// one with the store free (it took 30 s and more when each frame on the cleared page waited out
// a 500 ms lock), logs the lock once, and ends with status 3 because the clear could not be saved.
TEST_F(StoreFaults, AStoreLockedByAnotherProcessFreezesNothing) {
  const fs::path free_data = dir_ / "free";
  const Outcome free_run = run_here(level1_args(free_data));
  ASSERT_EQ(free_run.status, 0) << free_run.err;

  const fs::path data = dir_ / "locked";
  { engine::KeyValueStore(engine::store_file_in(data)).set_int("mainSound", 1); }
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    close(ready[0]);
    close(done[1]);
    sqlite3* db = nullptr;
    if (sqlite3_open(engine::store_file_in(data).c_str(), &db) != SQLITE_OK) _exit(1);
    if (sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) _exit(2);
    if (write(ready[1], "l", 1) != 1) _exit(3);
    char c;
    (void)!read(done[0], &c, 1);  // until the parent closes its end
    _exit(0);
  }
  close(ready[1]);
  close(done[0]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1) << "the other process could not lock the store";

  const Outcome locked = run_here(level1_args(data));
  close(done[1]);
  int status = 0;
  waitpid(holder, &status, 0);

  EXPECT_EQ(locked.status, 3) << locked.err;
  // Start and exit may each wait for the lock once (0.5 s and 1 s); the frames may not.
  EXPECT_LT(locked.seconds, free_run.seconds + 3.0)
      << "free " << free_run.seconds << " s, locked " << locked.seconds << " s";
  EXPECT_EQ(count_of(locked.err, "database is locked"), 1) << locked.err;
  EXPECT_EQ(count_of(locked.err, "are lost at exit"), 1) << locked.err;
  EXPECT_LE(count_of(locked.err, "store:"), 3) << locked.err;
}

TEST_F(StoreFaults, ALinkPlantedAtTheStoresFileIsRefusedAndItsTargetUntouched) {
  const fs::path data = dir_ / "data";
  fs::create_directories(data);
  const fs::path target = dir_ / "elsewhere.sqlite";
  { engine::KeyValueStore(target).set_int("GameScore", 1000); }
  const std::string before = read_text(target);
  fs::create_symlink(target, engine::store_file_in(data));

  const Outcome o = run_here(level1_args(data));
  EXPECT_EQ(o.status, 2) << o.err;
  EXPECT_NE(o.err.find("\"progress.sqlite\" as a symbolic link to \"" + target.string() + "\""),
            std::string::npos)
      << o.err;
  EXPECT_EQ(lines_in(o.err), 1) << o.err;
  EXPECT_EQ(read_text(target), before);
  EXPECT_TRUE(fs::is_symlink(engine::store_file_in(data)));
}

}  // namespace
