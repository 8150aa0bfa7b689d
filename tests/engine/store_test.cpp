#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/store/key_value_store.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

fs::path damaged_copy(const fs::path& file, int n) {
  fs::path copy = file;
  copy += ".damaged-" + std::to_string(n);
  return copy;
}

int lines_containing(std::string_view text) {
  int count = 0;
  for (const auto& line : Log::lines()) count += line.find(text) != std::string::npos;
  return count;
}

// A second connection, standing in for another process or a hand-edited file.
class RawDb {
 public:
  explicit RawDb(const fs::path& file) { EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK); }
  ~RawDb() { sqlite3_close(db_); }
  void exec(const std::string& sql) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << sql << ": " << (error ? error : "");
    sqlite3_free(error);
  }

 private:
  sqlite3* db_ = nullptr;
};

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string dir = (fs::temp_directory_path() / "store_test-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    dir_ = dir;
    file_ = store_file_in(dir_);
    Log::set_echo(false);
    Log::clear();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
    Log::set_echo(true);
  }

  fs::path dir_;
  fs::path file_;
};

TEST_F(StoreTest, MissingKeysReadZeroAndWritesShowAtOnce) {
  const fs::path file = store_file_in(dir_ / "not" / "there" / "yet");
  KeyValueStore store(file);
  EXPECT_EQ(store.file(), file);
  EXPECT_EQ(store.get_int("coins"), 0);
  EXPECT_FALSE(store.has_key("coins"));

  store.set_int("coins", 7);
  EXPECT_EQ(store.get_int("coins"), 7);
  EXPECT_TRUE(store.has_key("coins"));
  EXPECT_FALSE(store.has_key("Coins"));

  // Zero is a value the game may store on purpose; it must not read as a missing key.
  store.set_int("coins", 0);
  EXPECT_EQ(store.get_int("coins"), 0);
  EXPECT_TRUE(store.has_key("coins"));

  EXPECT_TRUE(store.flush());
  EXPECT_TRUE(fs::is_regular_file(file));
  EXPECT_TRUE(Log::lines().empty());
}

TEST_F(StoreTest, FlushedValuesSurviveReopen) {
  {
    KeyValueStore store(file_);
    store.set_int("min", INT_MIN);
    store.set_int("max", INT_MAX);
    store.set_int("zero", 0);
    store.set_int("level", 1);
    store.set_int("level", 4);
    ASSERT_TRUE(store.flush());
  }
  KeyValueStore store(file_);
  EXPECT_EQ(store.get_int("min"), INT_MIN);
  EXPECT_EQ(store.get_int("max"), INT_MAX);
  EXPECT_EQ(store.get_int("level"), 4);
  EXPECT_TRUE(store.has_key("zero"));
  EXPECT_FALSE(store.has_key("never-set"));
  EXPECT_TRUE(Log::lines().empty());
}

TEST_F(StoreTest, CleanExitFlushes) {
  { KeyValueStore(file_).set_int("deaths", 12); }
  EXPECT_EQ(KeyValueStore(file_).get_int("deaths"), 12);
}

// The game is killed (crash, OOM killer, power button) after a save: everything saved stays,
// nothing set after the save shows up.
TEST_F(StoreTest, KillAfterFlushKeepsExactlyTheFlushedValues) {
  enum class Killer { kChildItself, kParentOnSignal };
  for (Killer killer : {Killer::kChildItself, Killer::kParentOnSignal}) {
    const bool parent_kills = killer == Killer::kParentOnSignal;
    SCOPED_TRACE(parent_kills ? "killed by parent" : "killed itself");
    const fs::path file = store_file_in(dir_ / (parent_kills ? "parent" : "self"));
    {
      KeyValueStore before(file);
      before.set_int("deaths", 2);
    }

    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(pipe_fds[0]);
      KeyValueStore store(file);
      store.set_int("level", 3);
      store.set_int("coins", 120);
      if (!store.flush()) _exit(3);
      if (write(pipe_fds[1], "f", 1) != 1) _exit(4);
      store.set_int("level", 4);
      store.set_int("gems", 9);
      if (!parent_kills) raise(SIGKILL);
      for (;;) pause();
    }
    close(pipe_fds[1]);
    char flushed = 0;
    const bool signalled = read(pipe_fds[0], &flushed, 1) == 1;
    close(pipe_fds[0]);
    if (parent_kills || !signalled) kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(signalled) << "child exited with " << WEXITSTATUS(status) << " before flushing";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    KeyValueStore after(file);
    EXPECT_EQ(after.get_int("deaths"), 2);
    EXPECT_EQ(after.get_int("level"), 3);
    EXPECT_EQ(after.get_int("coins"), 120);
    EXPECT_FALSE(after.has_key("gems"));
    EXPECT_EQ(lines_containing("store:"), 0);
  }
}

struct DamageCase {
  const char* name;
  const char* reason;  // what the log line must say was wrong; empty when SQLite's wording varies
  std::function<void(const fs::path& file, const fs::path& scratch)> make;
};

std::string garbage(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (auto& b : bytes) b = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
  return bytes;
}

const DamageCase kDamageCases[] = {
    {"garbage bytes", "not a database",
     [](const fs::path& file, const fs::path&) { write_bytes(file, garbage(4096, 7)); }},
    {"truncated store", "",
     [](const fs::path& file, const fs::path& scratch) {
       const fs::path real = store_file_in(scratch);
       {
         KeyValueStore store(real);
         for (int i = 0; i < 2000; ++i) store.set_int("key-" + std::to_string(i), i);
         store.set_int("coins", 50);
       }
       const std::string bytes = read_bytes(real);
       write_bytes(file, bytes.substr(0, bytes.size() / 2));
     }},
    {"kv with the wrong columns", "columns",
     [](const fs::path& file, const fs::path&) {
       RawDb db(file);
       db.exec("CREATE TABLE kv(name TEXT, amount REAL); INSERT INTO kv VALUES('coins', 1.5)");
     }},
    {"kv is a view", "view",
     [](const fs::path& file, const fs::path&) {
       RawDb db(file);
       db.exec("CREATE TABLE t(key TEXT, value INTEGER); CREATE VIEW kv AS SELECT * FROM t");
     }},
    {"folder in the way", "folder",
     [](const fs::path& file, const fs::path&) {
       fs::create_directories(file);
       write_bytes(file / "keep-me.txt", "player notes");
     }},
};

TEST_F(StoreTest, DamagedFileIsMovedAsideAndStoreStartsFresh) {
  int case_number = 0;
  for (const DamageCase& c : kDamageCases) {
    SCOPED_TRACE(c.name);
    // Not named after the case, so that the path cannot supply the words the log must contain.
    const fs::path case_dir = dir_ / ("case-" + std::to_string(++case_number));
    const fs::path file = store_file_in(case_dir);
    fs::create_directories(case_dir);
    c.make(file, case_dir / "scratch");
    const bool was_folder = fs::is_directory(file);
    const std::string original = read_bytes(was_folder ? file / "keep-me.txt" : file);
    Log::clear();

    {
      KeyValueStore store(file);
      EXPECT_EQ(store.get_int("coins"), 0);
      EXPECT_FALSE(store.has_key("coins"));
      ASSERT_EQ(lines_containing("damaged"), 1) << ::testing::PrintToString(Log::lines());
      EXPECT_EQ(lines_containing(file.string() + "\""), 1);
      EXPECT_EQ(lines_containing(damaged_copy(file, 1).string()), 1);
      EXPECT_EQ(lines_containing(c.reason), 1);
      store.set_int("coins", 5);
      EXPECT_TRUE(store.flush());
    }

    const fs::path moved = damaged_copy(file, 1);
    EXPECT_EQ(fs::is_directory(moved), was_folder);
    EXPECT_EQ(read_bytes(was_folder ? moved / "keep-me.txt" : moved), original);

    Log::clear();
    KeyValueStore reopened(file);
    EXPECT_EQ(reopened.get_int("coins"), 5);
    EXPECT_TRUE(Log::lines().empty()) << ::testing::PrintToString(Log::lines());
  }
}

TEST_F(StoreTest, LaterDamageNeverOverwritesAnEarlierDamagedCopy) {
  write_bytes(file_, "first damage " + garbage(2000, 1));
  { KeyValueStore store(file_); }
  write_bytes(file_, "second damage " + garbage(2000, 2));
  { KeyValueStore store(file_); }
  // A name taken by something else is skipped, not reused.
  write_bytes(damaged_copy(file_, 3), "someone else's file");
  write_bytes(file_, "third damage " + garbage(2000, 3));
  { KeyValueStore store(file_); }

  EXPECT_EQ(read_bytes(damaged_copy(file_, 1)), "first damage " + garbage(2000, 1));
  EXPECT_EQ(read_bytes(damaged_copy(file_, 2)), "second damage " + garbage(2000, 2));
  EXPECT_EQ(read_bytes(damaged_copy(file_, 3)), "someone else's file");
  EXPECT_EQ(read_bytes(damaged_copy(file_, 4)), "third damage " + garbage(2000, 3));
  EXPECT_EQ(lines_containing("damaged"), 3);
}

TEST_F(StoreTest, BadRowsAreSkippedWithoutLosingTheRest) {
  struct BadRow {
    const char* key;
    const char* value_sql;
    const char* key_in_log;
  };
  const BadRow bad_rows[] = {
      {"too-big", "2147483648", "\"too-big\""},
      {"too-small", "-2147483649", "\"too-small\""},
      {"real", "2.5", "\"real\""},
      {"text", "'lots'", "\"text\""},
      {"blob", "x'01020304'", "\"blob\""},
      {"two\nlines", "'lots'", "\"two\\x0alines\""},
  };
  {
    KeyValueStore store(file_);
    store.set_int("good", 1);
    store.set_int("also-good", -1);
    for (const auto& row : bad_rows) store.set_int(row.key, 3);
  }
  {
    RawDb db(file_);
    for (const auto& row : bad_rows) {
      db.exec(std::string("UPDATE kv SET value = ") + row.value_sql + " WHERE key = '" + row.key +
              "'");
    }
  }

  {
    KeyValueStore store(file_);
    EXPECT_EQ(store.get_int("good"), 1);
    EXPECT_EQ(store.get_int("also-good"), -1);
    for (const auto& row : bad_rows) {
      SCOPED_TRACE(row.key);
      EXPECT_FALSE(store.has_key(row.key));
      EXPECT_EQ(lines_containing(row.key_in_log), 1);
    }
    EXPECT_EQ(Log::lines().size(), std::size(bad_rows));
    EXPECT_EQ(lines_containing("\n"), 0);
    EXPECT_EQ(lines_containing("damaged"), 0);
    EXPECT_FALSE(fs::exists(damaged_copy(file_, 1)));
    store.set_int("too-big", 8);
  }

  Log::clear();
  KeyValueStore store(file_);
  EXPECT_EQ(store.get_int("too-big"), 8);
  EXPECT_EQ(lines_containing("too-big"), 0);
  EXPECT_EQ(store.get_int("good"), 1);
}

// SQLite bumps the header's file change counter (bytes 24..27) once per committed transaction
// in rollback-journal mode, which makes "one flush, one transaction" observable from outside.
uint32_t change_counter(const fs::path& file) {
  const std::string bytes = read_bytes(file);
  if (bytes.size() < 28) return 0;
  uint32_t counter = 0;
  for (int i = 24; i < 28; ++i) counter = counter << 8 | static_cast<unsigned char>(bytes[i]);
  return counter;
}

TEST_F(StoreTest, FlushWritesAllPendingKeysInOneTransaction) {
  {
    KeyValueStore store(file_);
    for (int i = 0; i < 300; ++i) store.set_int("key-" + std::to_string(i), i * 3);
    const uint32_t before = change_counter(file_);
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(change_counter(file_), before + 1);
  }
  KeyValueStore store(file_);
  for (int i = 0; i < 300; ++i) EXPECT_EQ(store.get_int("key-" + std::to_string(i)), i * 3);
}

TEST_F(StoreTest, FailedFlushKeepsChangesForALaterFlush) {
  KeyValueStore store(file_);
  double now = 0.0;
  store.set_clock([&] { return now; });
  store.set_int("level", 1);
  ASSERT_TRUE(store.flush());

  RawDb other(file_);
  other.exec("BEGIN IMMEDIATE");
  store.set_int("level", 2);
  store.set_int("coins", 30);
  EXPECT_FALSE(store.flush());
  EXPECT_EQ(lines_containing("could not save"), 1);
  EXPECT_EQ(lines_containing(file_.string()), 1);
  EXPECT_EQ(store.get_int("level"), 2);
  other.exec("ROLLBACK");

  now += 1.0;  // past the back-off
  ASSERT_TRUE(store.flush());
  KeyValueStore reopened(file_);
  EXPECT_EQ(reopened.get_int("level"), 2);
  EXPECT_EQ(reopened.get_int("coins"), 30);
}

// The file is wrecked under a running game (another program, a bad sync tool). The progress
// in memory is all there is now, so it must all land in the fresh file, not just the keys
// changed since the last flush.
TEST_F(StoreTest, FileDamagedWhileRunningGetsEverythingInMemoryRewritten) {
  KeyValueStore store(file_);
  double now = 0.0;
  store.set_clock([&] { return now; });
  store.set_int("level", 3);
  ASSERT_TRUE(store.flush());
  write_bytes(file_, garbage(8192, 11));

  store.set_int("coins", 7);
  EXPECT_FALSE(store.flush());
  now += 1.0;
  EXPECT_TRUE(store.flush());
  EXPECT_EQ(lines_containing("damaged"), 1);
  EXPECT_EQ(read_bytes(damaged_copy(file_, 1)), garbage(8192, 11));

  KeyValueStore reopened(file_);
  EXPECT_EQ(reopened.get_int("level"), 3);
  EXPECT_EQ(reopened.get_int("coins"), 7);
}

// Another process holding the file must never get it treated as damage: that would hide the
// player's progress behind a ".damaged" name.
TEST_F(StoreTest, LockedFileIsNotMistakenForDamage) {
  {
    KeyValueStore store(file_);
    store.set_int("level", 6);
  }
  const std::string original = read_bytes(file_);
  {
    RawDb other(file_);
    other.exec("BEGIN EXCLUSIVE");
    KeyValueStore store(file_);
    EXPECT_EQ(lines_containing("damaged"), 0);
    EXPECT_EQ(lines_containing(file_.string()), 1);
    EXPECT_FALSE(fs::exists(damaged_copy(file_, 1)));
    EXPECT_EQ(read_bytes(file_), original);

    store.set_int("coins", 40);
    other.exec("ROLLBACK");
    // Once the file is reachable the saved progress comes back and the new value is written.
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(store.get_int("level"), 6);
    EXPECT_EQ(store.get_int("coins"), 40);
  }
  KeyValueStore reopened(file_);
  EXPECT_EQ(reopened.get_int("level"), 6);
  EXPECT_EQ(reopened.get_int("coins"), 40);
}

// Another process holds the file: a save on the frame thread gives up within milliseconds, later
// tries back off to one every few seconds, and the log says so once, not once a frame.
TEST_F(StoreTest, ALockHeldElsewhereCostsMillisecondsAndTriesBackOff) {
  {
    KeyValueStore store(file_);
    store.set_int("level", 1);
  }
  KeyValueStore store(file_);
  double now = 100.0;
  store.set_clock([&] { return now; });
  RawDb other(file_);
  other.exec("BEGIN EXCLUSIVE");

  store.set_int("coins", 200);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(store.flush());
  const double waited =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The busy timeout used to be 500 ms, paid again every frame.
  EXPECT_LT(waited, 0.1);
  EXPECT_EQ(store.tries(), 1u);

  // A frame's worth of flushes at the same moment try nothing more.
  for (int frame = 0; frame < 600; ++frame) EXPECT_FALSE(store.flush());
  EXPECT_EQ(store.tries(), 1u);

  // Then 1 s, 2 s and 4 s between tries, and never more often than every 4 s after that.
  struct Step {
    double advance;
    uint64_t tries;
  };
  for (const Step step : {Step{0.9, 1}, Step{0.1, 2}, Step{1.9, 2}, Step{0.1, 3}, Step{3.9, 3},
                          Step{0.1, 4}, Step{3.9, 4}, Step{0.1, 5}, Step{4.0, 6}}) {
    now += step.advance;
    EXPECT_FALSE(store.flush());
    EXPECT_EQ(store.tries(), step.tries) << "at " << now;
  }
  EXPECT_EQ(lines_containing("store:"), 1) << ::testing::PrintToString(Log::lines());

  other.exec("ROLLBACK");
  now += 4.0;
  EXPECT_TRUE(store.flush());
  EXPECT_EQ(lines_containing("again after 6 failed tries"), 1);
  EXPECT_EQ(KeyValueStore(file_).get_int("coins"), 200);

  // Once saves work again the next failure is news and is logged, and tried at once.
  other.exec("BEGIN EXCLUSIVE");
  store.set_int("coins", 400);
  EXPECT_FALSE(store.flush());
  EXPECT_EQ(store.tries(), 8u);
  EXPECT_EQ(lines_containing("could not save"), 2);
  other.exec("ROLLBACK");
}

// At exit the store tries once more, whatever the back-off says, and says in one line what is
// lost when that fails too.
TEST_F(StoreTest, TheSaveAtExitTriesOnceMoreAndSaysWhatIsLost) {
  {
    KeyValueStore store(file_);
    store.set_int("level", 1);
  }
  double now = 0.0;
  {
    KeyValueStore store(file_);
    store.set_clock([&] { return now; });
    RawDb other(file_);
    other.exec("BEGIN EXCLUSIVE");
    store.set_int("coins", 50);
    EXPECT_FALSE(store.flush());
    other.exec("ROLLBACK");
    EXPECT_TRUE(store.save_before_exit());
  }
  EXPECT_EQ(KeyValueStore(file_).get_int("coins"), 50);

  Log::clear();
  {
    KeyValueStore store(file_);
    RawDb other(file_);
    other.exec("BEGIN EXCLUSIVE");
    store.set_int("coins", 60);
    store.set_int("Lock1", 1);
    EXPECT_FALSE(store.save_before_exit());
    EXPECT_EQ(store.unsaved_keys(), 2u);
    other.exec("ROLLBACK");
  }
  // Said once, by save_before_exit, not again when the store goes.
  EXPECT_EQ(lines_containing("are lost at exit (2 keys were never saved)"), 1);
}

TEST_F(StoreTest, WritesSavedTogetherAreOneTransaction) {
  KeyValueStore store(file_);
  ASSERT_TRUE(store.flush());
  const uint64_t before = store.commits();
  {
    KeyValueStore::SaveTogether outer(store);
    store.set_int("GameScore", 200);
    EXPECT_FALSE(store.flush());
    {
      KeyValueStore::SaveTogether inner(store);
      store.set_int("Lock1", 1);
      store.flush();
    }
    EXPECT_EQ(store.commits(), before);
    EXPECT_FALSE(KeyValueStore(file_).has_key("GameScore"));
  }
  EXPECT_EQ(store.commits(), before + 1);
  KeyValueStore on_disk(file_);
  EXPECT_EQ(on_disk.get_int("GameScore"), 200);
  EXPECT_EQ(on_disk.get_int("Lock1"), 1);

  // Without a flush asked for inside, the scope saves nothing of its own.
  {
    KeyValueStore::SaveTogether quiet(store);
    store.set_int("lvl_load", 1);
  }
  EXPECT_EQ(store.commits(), before + 1);
  EXPECT_EQ(store.unsaved_keys(), 1u);
}

// A symbolic link planted at the store's file (or at its journal) would carry the player's
// progress, and SQLite's writes, out of the data folder. The store refuses it, once, and leaves
// the link and whatever it points to as they were.
TEST_F(StoreTest, ALinkInTheFilesPlaceIsRefusedAndWhatItPointsToIsUntouched) {
  struct LinkCase {
    const char* name;
    std::string link_suffix;  // appended to the store's file name
    bool target_exists;
  };
  for (const LinkCase& c :
       {LinkCase{"a link to a file", "", true}, LinkCase{"a link to nothing", "", false},
        LinkCase{"a link at the journal", "-journal", true}}) {
    SCOPED_TRACE(c.name);
    Log::clear();
    const fs::path case_dir = dir_ / c.name;
    const fs::path outside = dir_ / (std::string(c.name) + " outside");
    fs::create_directories(case_dir);
    const fs::path file = store_file_in(case_dir);
    const fs::path target = outside / "precious.sqlite";
    fs::create_directories(outside);
    if (c.target_exists) write_bytes(target, "not yours");
    fs::path link = file;
    link += c.link_suffix;
    fs::create_symlink(target, link);
    {
      KeyValueStore store(file);
      EXPECT_NE(store.refusal().find("symbolic link"), std::string::npos) << store.refusal();
      store.set_int("coins", 10);
      EXPECT_FALSE(store.flush());
      EXPECT_FALSE(store.save_before_exit());
    }
    EXPECT_EQ(lines_containing("symbolic link"), 1) << ::testing::PrintToString(Log::lines());
    EXPECT_TRUE(fs::is_symlink(link));
    if (c.target_exists) {
      EXPECT_EQ(read_bytes(target), "not yours");
    } else {
      EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
    }
    EXPECT_FALSE(fs::exists(damaged_copy(file, 1)));
    EXPECT_NE(data_folder_problem(case_dir).find("as a symbolic link"), std::string::npos)
        << data_folder_problem(case_dir);
  }
}

// Runs `check` in a child process as a user without root's way past file permissions, and
// with `file_size_limit` bytes as the most it may write to a file (0: no limit). Returns what
// `check` returned, or -1 when the child could not run it.
int in_child(const std::function<int()>& check, rlim_t file_size_limit = 0) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
    if (file_size_limit > 0) {
      signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of killing the process
      rlimit limit{file_size_limit, file_size_limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(101);
    }
    _exit(check());
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(StoreTest, ADataFolderThatCannotKeepProgressIsNamedWithTheReason) {
  // A folder the unprivileged child may use.
  fs::permissions(dir_, fs::perms::all);
  EXPECT_EQ(data_folder_problem(dir_ / "fresh" / "folder"), "");
  EXPECT_TRUE(fs::is_directory(dir_ / "fresh" / "folder"));
  EXPECT_TRUE(fs::is_empty(dir_ / "fresh" / "folder")) << "the write check left its file behind";

  write_bytes(dir_ / "a file", "x");
  EXPECT_NE(data_folder_problem(dir_ / "a file").find("is a file, not a folder"),
            std::string::npos);
  EXPECT_NE(data_folder_problem(dir_ / "a file" / "below").find("cannot be made"),
            std::string::npos);

  const fs::path read_only = dir_ / "read-only";
  fs::create_directories(read_only);
  fs::permissions(read_only, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read |
                                 fs::perms::others_exec);
  EXPECT_EQ(in_child([&] {
              return data_folder_problem(read_only).find("does not take new files") !=
                             std::string::npos
                         ? 0
                         : 1;
            }),
            0);

  const fs::path full = dir_ / "full";
  fs::create_directories(full);
  fs::permissions(full, fs::perms::all);
  EXPECT_EQ(in_child(
                [&] {
                  return data_folder_problem(full).find("has no room") != std::string::npos ? 0 : 1;
                },
                1024),
            0);
}

TEST_F(StoreTest, OddKeysRoundTrip) {
  const std::vector<std::string> keys = {
      "",
      "it's",
      "\"quoted\"",
      "'; DROP TABLE kv; --",
      "ключ",
      "🐀 level",
      std::string("a\0b", 3),
      "a",
      "A",
      std::string(2000, 'k'),
  };
  {
    KeyValueStore store(file_);
    EXPECT_FALSE(store.has_key(""));
    for (size_t i = 0; i < keys.size(); ++i) store.set_int(keys[i], static_cast<int>(i) + 100);
    ASSERT_TRUE(store.flush());
  }
  KeyValueStore store(file_);
  for (size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(::testing::PrintToString(keys[i]));
    EXPECT_EQ(store.get_int(keys[i]), static_cast<int>(i) + 100);
  }
  EXPECT_TRUE(Log::lines().empty()) << ::testing::PrintToString(Log::lines());
}

// Sets or unsets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DataDirTest, DefaultDataDirFollowsXdgRules) {
  struct Case {
    const char* xdg_data_home;  // nullptr: unset
    const char* expected;
  };
  const Case cases[] = {
      {"/srv/xdg", "/srv/xdg/ratgame"},
      {"relative/xdg", "/home/rat/.local/share/ratgame"},
      {"", "/home/rat/.local/share/ratgame"},
      {nullptr, "/home/rat/.local/share/ratgame"},
  };
  ScopedEnv home("HOME", "/home/rat");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdg_data_home ? c.xdg_data_home : "(unset)");
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg_data_home);
    EXPECT_EQ(default_data_dir(), fs::path(c.expected));
  }
  EXPECT_EQ(store_file_in("/srv/game"), fs::path("/srv/game/progress.sqlite"));
}

}  // namespace
}  // namespace engine
