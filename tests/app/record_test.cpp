// A player's run recorded with --record and played back headless: the replay reaches the same
// state (positions, counters, saved keys), which is what makes a bug report a test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "engine/store/key_value_store.h"
#include "tests/app/program_run.h"

namespace app::test {
namespace {

namespace fs = std::filesystem;

const std::string kContent = std::string(RATGAME_SOURCE_DIR) + "/content";

// Level 1 played as a person would: the intro skipped with Space, the stick pushed, Run held on
// its key, walked to a burger, picked and eaten by the on-screen controls, then turned aside.
const char* const kPlay =
    "wait 0.5s\n"
    "key Space\n"
    "wait 0.3s\n"
    "expect active FirstTask\n"
    "click StartButton\n"
    "axis Vertical 1 for 0.6s\n"
    "key \"Left Shift\" for 0.3s\n"
    "walk_to Burger1 within 0.3 timeout 10s\n"
    "hold PickBurger 0.2s\n"
    "click EatBurger\n"
    "wait 1.1s\n"
    "axis Horizontal -1 for 0.5s\n"
    "wait 0.3s\n";

class Record : public ProgramTest {
 protected:
  // Plays kPlay on level 1 in `data` (headless or in a window), recording it to `recording`.
  Output record(const fs::path& data, const fs::path& recording, bool window) {
    const fs::path play = dir_ / "play.txt";
    std::ofstream(play) << kPlay;
    std::vector<std::string> args = {
        "--content", kContent,   "--data-dir",  data.string(), "--scene",
        "1",         "--script", play.string(), "--record",    recording.string()};
    if (!window) args.insert(args.begin(), "--headless");
    return run_program(dir_, args);
  }
  // Replays a recording headless in an empty folder, with every state line at its end checked.
  Output replay(const fs::path& recording, const fs::path& data) {
    std::string text = read_text(recording);
    text = std::regex_replace(text, std::regex("^# expect ", std::regex::multiline), "expect ");
    const fs::path checked = dir_ / "checked.txt";
    std::ofstream(checked) << text;
    return run_program(dir_, {"--headless", "--content", kContent, "--data-dir", data.string(),
                              "--scene", "1", "--script", checked.string()});
  }

  // Records, replays, and checks that the replay agrees with the recorded run.
  void record_and_replay(bool window) {
    const fs::path played = dir_ / "played", replayed = dir_ / "replayed";
    fs::create_directories(played);
    fs::create_directories(replayed);
    {
      // Progress the player had before the run: the recording must carry it.
      engine::KeyValueStore store(engine::store_file_in(played));
      store.set_int("GameScore", 470);
      store.set_int("Lock3", 1);
      ASSERT_TRUE(store.flush());
    }
    const fs::path recording = dir_ / "bug.txt";
    const Output recorded = record(played, recording, window);
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    const std::string text = read_text(recording);

    // What the person did, as it reached the game, by name.
    for (const char* line :
         {"store GameScore 470\n", "store Lock3 1\n", "key Space down\n", "key Space up\n",
          "click StartButton\n", "key \"Left Shift\" down\n", "key \"Left Shift\" up\n",
          "press PickBurger\n", "release PickBurger\n", "click EatBurger\n", "axis Vertical 1\n",
          "axis Horizontal -1\n"}) {
      EXPECT_NE(text.find(line), std::string::npos) << "no \"" << line << "\" in\n" << text;
    }
    // The state it ends with: the rat moved, one burger eaten, the progress as it was.
    for (const char* line : {"# expect scene == 1\n", "# expect gameplay.burgers_amount == 1\n",
                             "# expect store GameScore == 470\n", "# expect store Lock3 == 1\n"}) {
      EXPECT_NE(text.find(line), std::string::npos) << "no \"" << line << "\" in\n" << text;
    }
    EXPECT_NE(text.find("# expect tag:Player.position.x == "), std::string::npos) << text;
    EXPECT_NE(text.find("# expect tag:Player.position.z == "), std::string::npos) << text;
    EXPECT_EQ(text.find("# expect tag:Player.position.x == 0\n"), std::string::npos)
        << "the rat never moved:\n"
        << text;

    // Frame for frame: same frame count and game time, every state line holds.
    const Output replayed_run = replay(recording, replayed);
    EXPECT_EQ(replayed_run.status, 0) << replayed_run.err;
    const std::regex finished("finished after [0-9]+ frames, [0-9.]+ s of game time");
    std::smatch a, b;
    ASSERT_TRUE(std::regex_search(recorded.out, a, finished)) << recorded.out;
    ASSERT_TRUE(std::regex_search(replayed_run.out, b, finished)) << replayed_run.out;
    EXPECT_EQ(a.str(), b.str());
  }
};

TEST_F(Record, AHeadlessRunReplaysToTheSameState) {
  record_and_replay(false);
}

TEST_F(Record, AWindowedRunReplaysHeadlessToTheSameState) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    GTEST_SKIP() << "no display; ./check runs this suite under Xvfb";
  }
  record_and_replay(true);
}

// A replay that does not reach the recorded state fails, naming the line: the check is real.
TEST_F(Record, AReplayThatEndsElsewhereFails) {
  const fs::path played = dir_ / "played", replayed = dir_ / "replayed";
  fs::create_directories(played);
  fs::create_directories(replayed);
  const fs::path recording = dir_ / "bug.txt";
  ASSERT_EQ(record(played, recording, false).status, 0);
  std::string text = read_text(recording);
  // One click fewer: the burger is never eaten.
  const size_t eat = text.find("click EatBurger\n");
  ASSERT_NE(eat, std::string::npos);
  text.erase(eat, std::string("click EatBurger\n").size());
  std::ofstream(recording) << text;
  const Output r = replay(recording, replayed);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("expect gameplay.burgers_amount == 1: expected == 1, found 0"),
            std::string::npos)
      << r.err;
}

TEST_F(Record, RefusesWhatItCannotRecordOrWrite) {
  const fs::path data = dir_ / "data";
  fs::create_directories(data);
  struct Case {
    const char* what;
    std::string script;
    std::string file;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"a folder that does not exist", "wait 0.1s\n", (dir_ / "no" / "such" / "bug.txt").string(),
       "option --record: "},
      {"a set line", "set gameplay.timer 5\n", (dir_ / "a.txt").string(),
       "changes the game without input"},
      {"a load line", "load 2\n", (dir_ / "b.txt").string(), "changes the game without input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path play = dir_ / "play.txt";
    std::ofstream(play) << c.script;
    const Output r =
        run_program(dir_, {"--headless", "--content", kContent, "--data-dir", data.string(),
                           "--scene", "1", "--script", play.string(), "--record", c.file});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(c.file));
  }
}

}  // namespace
}  // namespace app::test
