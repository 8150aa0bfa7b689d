/*
 * Runs the program on small scripts and judges it by its exit status and by what it writes to
 * stderr. Most tests go through the fixture, which writes the script to a file and runs the
 * program in this process: 0 means the script passed, 1 that one of its lines failed, 2 that the
 * options or the content were refused before play. The parser is also called directly, and the
 * last test starts the real binary to see its status from outside.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/run.h"
#include "app/script.h"
#include "engine/core/log.h"
#include "engine/store/key_value_store.h"
#include "tests/app/script_fixture.h"

namespace {
namespace fs = std::filesystem;
using app::test::kContent;
using app::test::ScriptRun;

TEST_F(ScriptRun, PlaysAsAPersonWould) {
  // The lines build on each other, so their order matters. Two clicks give presses 2, and add 3
  // makes it 5. The waits come to 1.5 s, which reaches the first tick but not the second. In the
  // second scene presses is 0 again while total_presses keeps its count. The scenes are loaded
  // once by name and once by index.
  const std::string script = R"(# presses, time, references, tags, store and a scene load
wait 0.5s
click go
click go
expect DemoCounter.presses == 2
expect Counter/DemoCounter.presses >= 2
expect DemoCounter.label.text == "presses 2   seconds 0"
expect DemoCounter.total_presses >= 2
set UI/go/Image.fill 0.25
expect UI/go/Image.fill == 0.25
expect DemoCounter.label.object.name == Label
expect count tag:crumb == 2
expect tag:counter/DemoCounter.presses == 2
expect active Crumb
expect inactive Hidden
expect log "button pressed 2 times"
wait 1s
expect DemoCounter.ticks == 1
call DemoCounter.add 3
expect DemoCounter.presses == 5
expect scene == 0
load second
expect scene == 1
expect Other/DemoCounter.presses == 0
expect DemoCounter.total_presses >= 2
load 0
expect scene == 0
)";
  std::string err;
  EXPECT_EQ(run_script(script, &err), 0) << err;
}

TEST_F(ScriptRun, WaitsPassInRealTimeWhileTheGameIsFrozen) {
  // A wait that followed the frozen game's clock could not end here. The ticks do follow it: still
  // 0 after 3 s of pause, then 1 after 1.05 s of play, a little past the tick so that rounding
  // does not decide.
  const std::string script = R"(call DemoCounter.pause
wait 3s
expect DemoCounter.ticks == 0
call DemoCounter.resume
wait 1.05s
expect DemoCounter.ticks == 1
)";
  std::string err;
  EXPECT_EQ(run_script(script, &err), 0) << err;
}

TEST_F(ScriptRun, FailuresNameTheLineWhatWasExpectedAndWhatWasFound) {
  struct Case {
    std::string script;
    std::string message;  // a piece of the one line the program writes
  };
  const std::vector<Case> cases = {
      {"click go\nexpect DemoCounter.presses == 3\n",
       "script line 2: expect DemoCounter.presses == 3: expected == 3, found 1"},
      {"click nobody\n",
       "script line 1: click nobody: expected a button named \"nobody\", found no such object"},
      {"click locked\n", "not clickable"},
      {"click asleep\n", "inactive"},
      {"expect store GameScore > 0\n", "expected > 0, found 0"},
      {"expect active Hidden\n", "expected active, found inactive"},
      {"expect log \"never written\"\n", "found none"},
      {"expect NoSuchThing.x == 1\n", "\"NoSuchThing\" is neither a component type nor an object"},
      {"expect DemoCounter.nothing == 1\n", "DemoCounter has no field \"nothing\""},
      {"call DemoCounter.fly\n", "DemoCounter has no operation \"fly\""},
      {"load nowhere\n", "found none"},
      {"walk_to Crumb timeout 1s\n", "tagged \"Player\""},
      {"wait 1s\ndance wildly\n", "script line 2: dance wildly: unknown command \"dance\""},
      {"wait soon\n", "script line 1"},
  };
  for (const auto& c : cases) {
    std::string err;
    // The program starts anew for each case but keeps the same data folder, so no case may store a
    // GameScore: the row that expects to find 0 depends on it.
    EXPECT_EQ(run_script(c.script, &err), 1) << c.script;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.script << "\nwrote: " << err;
    // One line, so a log reader sees one failure.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

TEST_F(ScriptRun, BadOptionsAndBadContentExitWithTwo) {
  // The first five are wrong in the options alone. The last three are well formed, but their scene
  // or content folder cannot be used.
  const std::vector<std::vector<std::string>> bad = {
      {"--headless", "--frames", "many"},
      {"--headless", "--step", "0"},
      {"--headless", "--wobble"},
      {"--headless", "--random-input", "--script", "play.txt"},
      {"--headless", "--scene"},
      {"--headless", "--content", kContent, "--data-dir", (dir_ / "d").string(), "--scene",
       "nowhere"},
      {"--headless", "--content", kContent, "--data-dir", (dir_ / "d").string(), "--scene",
       "broken"},
      {"--headless", "--content", (dir_ / "missing").string(), "--data-dir", (dir_ / "d").string()},
  };
  for (const auto& args : bad) {
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    const int status = app::run(args);
    const std::string err = ::testing::internal::GetCapturedStderr();
    (void)::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 2) << args.back();
    EXPECT_NE(err.find("ratgame: "), std::string::npos) << err;
  }
}

// A broken scene in the build list is found before anything plays, not when it is loaded.
TEST_F(ScriptRun, BrokenContentStopsWithTwoBeforePlayAndKeepsProgress) {
  {
    // The inner block closes the store before the program opens the same file.
    engine::KeyValueStore store(engine::store_file_in(dir_ / "data"));
    store.set_int("GameScore", 400);
    store.flush();
  }
  const fs::path content = dir_ / "content";
  fs::copy(kContent, content, fs::copy_options::recursive);
  std::ofstream(content / "build.json") << R"({"scenes": [
    {"index": 0, "name": "start", "path": "scenes/start.json"},
    {"name": "broken", "path": "scenes/broken.json"}]})";
  std::string err;
  // The extra --content comes after the one run_script sets, and the later one has to win. Status
  // 2 instead of 1 shows that the content was refused, not the script's load line.
  EXPECT_EQ(run_script("load broken\nwait 1s\n", &err, {"--content", content.string()}), 2);
  EXPECT_NE(err.find("scenes/broken.json: object \"Bad\": unknown component type "
                     "\"NoSuchComponent\""),
            std::string::npos)
      << err;
  engine::KeyValueStore store(engine::store_file_in(dir_ / "data"));
  EXPECT_EQ(store.get_int("GameScore"), 400);
}

TEST(ScriptParse, ReadsCommentsQuotesAndDurations) {
  std::vector<app::ScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(app::parse_script(
      "# a comment\n\nwait 2.5s   # trailing\nexpect log \"two words\"\nhold b 250ms\n"
      "axis Vertical -1 for 2s\nwalk_to tag:burger within 0.5 timeout 20s\n",
      commands, error))
      << error;
  ASSERT_EQ(commands.size(), 5u);
  EXPECT_EQ(commands[0].line, 3);
  EXPECT_EQ(commands[0].text, "wait 2.5s");
  EXPECT_EQ(commands[1].args.at(1), "\"two words\"");
  EXPECT_EQ(commands[4].args.size(), 5u);
  const std::vector<std::string> bad_lines = {
      "axis Sideways 1 for 2s", "hold b", "frames -3", "expect x ~= 3", "walk_to x within -1",
      "expect log \"open",
      // A word before the comparison without its argument: once read as a path, which sent the
      // runner past the line's words.
      "expect store == 1", "expect count == 2", "expect active == 1", "expect log == 1"};
  for (const std::string& bad : bad_lines) {
    EXPECT_FALSE(app::parse_script(bad, commands, error)) << bad;
    EXPECT_NE(error.find("script line 1"), std::string::npos) << error;
  }
}

// The exit status reaches the shell from the real program, not only from the function.
TEST(Program, ExitStatusReachesTheCaller) {
  // Gives the child's exit status, or -1 if a signal ended it. The arguments are taken by value
  // because execv wants writable pointers, closed by a null.
  auto status_of = [](std::vector<std::string> args) {
    const pid_t pid = fork();
    if (pid == 0) {
      std::vector<char*> argv;
      std::string bin = RATGAME_BINARY;
      argv.push_back(bin.data());
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      freopen("/dev/null", "w", stderr);
      freopen("/dev/null", "w", stdout);
      execv(bin.c_str(), argv.data());
      // Reached when execv fails. _exit skips the exit handlers and stream buffers copied from the
      // test process, and 127 matches neither status expected below.
      _exit(127);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  };
  // The process id keeps test runs going on at the same time out of each other's folder.
  const std::string data =
      (fs::temp_directory_path() / ("ratgame_exit_" + std::to_string(getpid()))).string();
  EXPECT_EQ(status_of({"--bogus"}), 2);
  EXPECT_EQ(status_of({"--headless", "--content", kContent, "--data-dir", data, "--frames", "3"}),
            0);
  fs::remove_all(data);
}

}  // namespace
