// Input the program refuses with one line instead of crashing, wrapping or passing: numbers that
// do not fit, scripts that stop before their end, a folder given as a script, keys and buttons
// that do not exist.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/input_names.h"
#include "app/screen.h"
#include "tests/app/script_fixture.h"

namespace {

using app::test::kContent;
using app::test::ScriptRun;
namespace fs = std::filesystem;

// Text without a closing newline counts one short. The tests ask for exactly 1, which fails both
// on silence and on a second finished line.
int lines_in(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

struct Refusal {
  const char* what;
  std::string script;
  int status;
  std::string message;  // a piece of the one line the program writes
};

TEST_F(ScriptRun, NumbersThatDoNotFitAreRefusedWithOneLine) {
  // 4294967296 is 2^32, which would become 0 if cut to 32 bits, and -2147483649 is one below the
  // smallest int. 99999999999 still fits 64 bits, so it needs the narrower check. 1e39 lies above
  // the largest float, about 3.4e38.
  const std::vector<Refusal> cases = {
      {"a build index past 32 bits", "load 99999999999\n", 1,
       "script line 1: load 99999999999: load: no build index can be 99999999999"},
      {"a frame count past 64 bits", "frames 99999999999999999999999\n", 1,
       "script line 1: frames 99999999999999999999999: frames takes a whole number up to"},
      {"an int field past 32 bits", "set DemoCounter.presses 99999999999\n", 1,
       "script line 1: set DemoCounter.presses 99999999999: field presses: expected an integer "
       "that fits 32 bits, found 99999999999"},
      {"an int field below 32 bits", "set DemoCounter.presses -2147483649\n", 1,
       "expected an integer that fits 32 bits"},
      {"a float field past float range", "set DemoCounter.tick_interval 1e39\n", 1,
       "field tick_interval: expected a number in float range, found 1e39"},
      {"a float field that is no number", "set DemoCounter.tick_interval fast\n", 1,
       "field tick_interval: expected a number, found fast"},
      {"an int argument past 32 bits", "call DemoCounter.add 4294967296\n", 1,
       "script line 1: call DemoCounter.add 4294967296: argument: expected an integer that fits "
       "32 bits, found 4294967296"},
  };
  for (const auto& c : cases) {
    std::string err;
    EXPECT_EQ(run_script(c.script, &err), c.status) << c.what;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.what << "\nwrote: " << err;
    EXPECT_EQ(lines_in(err), 1) << c.what << "\nwrote: " << err;
  }
  // The largest values that fit are still taken, and stored as written.
  std::string err;
  // These are the two ends of a 32-bit int and a value just under the largest float. The expect
  // line reads the upper int back, so a changed value would fail there with status 1.
  EXPECT_EQ(run_script("set DemoCounter.presses 2147483647\nexpect DemoCounter.presses == "
                       "2147483647\nset DemoCounter.presses -2147483648\n"
                       "set DemoCounter.tick_interval 3.4e38\n",
                       &err),
            0)
      << err;
}

TEST_F(ScriptRun, AStartSceneThatDoesNotFitIsRefusedWithTwo) {
  // The first number is past 32 bits, the second is past 64, and 7 fits but names no scene of the
  // fixture content. The three must give the same message. Status 2 marks a refused option, where
  // a failed script line gives 1.
  for (const char* scene : {"99999999999", "99999999999999999999999", "7"}) {
    std::string err;
    EXPECT_EQ(run_args({"--headless", "--content", kContent, "--data-dir", (dir_ / "data").string(),
                        "--scene", scene},
                       &err),
              2)
        << scene;
    EXPECT_NE(err.find("option --scene: no scene \"" + std::string(scene) + "\""),
              std::string::npos)
        << err;
    EXPECT_EQ(lines_in(err), 1) << err;
  }
}

TEST_F(ScriptRun, AScriptThatStopsBeforeItsEndFailsAndNamesTheLine) {
  const std::vector<Refusal> cases = {
      {"frames run out in a wait", "wait 0.5s\nexpect DemoCounter.presses == 99\n", 1,
       "script line 1: wait 0.5s: not finished; the run ended after 10 frames"},
      {"frames run out in a later line", "frames 10\nframes 1\nexpect DemoCounter.presses == 99\n",
       1, "script line 2: frames 1: not finished; the run ended after 10 frames"},
      {"a failing expect after the last frame still fails",
       "frames 10\nexpect DemoCounter.presses == 99\n", 1,
       "script line 2: expect DemoCounter.presses == 99: expected == 99, found 0"},
  };
  for (const auto& c : cases) {
    std::string err;
    EXPECT_EQ(run_script(c.script, &err, {"--frames", "10"}), c.status) << c.what;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.what << "\nwrote: " << err;
    EXPECT_EQ(lines_in(err), 1) << c.what << "\nwrote: " << err;
  }
  // The lines that need no frame after the last one still run, and a script that fits passes.
  std::string err;
  // The ten frames are spent exactly, and with no further frame asked for the script counts as
  // finished.
  EXPECT_EQ(run_script("frames 10\nexpect DemoCounter.presses == 0\n", &err, {"--frames", "10"}), 0)
      << err;
}

// A window the player closes after a few frames, without drawing anything.
class ClosedAfter final : public app::Screen {
 public:
  // True for the first five calls, false from the sixth on. The count rises before the comparison,
  // so frames_ is 6 at the first refusal while the run reports 5 frames.
  bool begin_frame() override { return ++frames_ <= 5; }
  void draw_frame() override {}
  void present() override {}
  void key(const std::string&, bool) override {}
  bool save_screenshot(const std::string&, std::string& error) override {
    error = "no picture";
    return false;
  }

 private:
  int frames_ = 0;
};

TEST_F(ScriptRun, AWindowClosedBeforeTheScriptsEndFailsTheRun) {
  const fs::path file = dir_ / "long.txt";
  // The temporary stream closes at the end of the statement, so the script is on disk before the
  // program opens it. The 0.2 s wait has to outlast the five frames the screen allows.
  std::ofstream(file) << "wait 0.2s\nexpect DemoCounter.presses == 99\n";
  std::string err, out;
  const int status = run_args_with_screen(
      {"--content", kContent, "--data-dir", (dir_ / "data").string(), "--script", file.string()},
      [](engine::World&, const app::ScreenSettings&, std::string&) -> std::unique_ptr<app::Screen> {
        return std::make_unique<ClosedAfter>();
      },
      &err, &out);
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find("script line 1: wait 0.2s: not finished; the window was closed"),
            std::string::npos)
      << err;
  EXPECT_EQ(lines_in(err), 1) << err;
  EXPECT_NE(out.find("ratgame: stopped after 5 frames"), std::string::npos) << out;
}

TEST_F(ScriptRun, AFolderIsNoScript) {
  std::string err, out;
  // dir_ exists, so a check for existence alone would let it through.
  EXPECT_EQ(run_args({"--headless", "--content", kContent, "--data-dir", (dir_ / "data").string(),
                      "--script", dir_.string()},
                     &err, &out),
            2);
  EXPECT_NE(err.find("option --script: \"" + dir_.string() + "\" is a folder, not a script file"),
            std::string::npos)
      << err;
  EXPECT_EQ(out.find("finished"), std::string::npos) << out;
}

TEST_F(ScriptRun, KeysAndButtonsThatDoNotExistFail) {
  // Key names are case-sensitive, and the near misses e and Fier1 bring a suggestion. The Jump row
  // checks the message up to the name and leaves open what follows.
  const std::vector<Refusal> cases = {
      {"a key in the wrong case", "key e\n", 1,
       "script line 1: key e: no key is named \"e\" (did you mean \"E\"?)"},
      {"a made-up key", "key Jump\n", 1, "script line 1: key Jump: no key is named \"Jump\""},
      {"a misspelt named button", "wait 1s\nbutton Fier1\n", 1,
       "script line 2: button Fier1: no named button is named \"Fier1\" (did you mean "
       "\"Fire1\"?)"},
  };
  for (const auto& c : cases) {
    std::string err;
    EXPECT_EQ(run_script(c.script, &err), c.status) << c.what;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.what << "\nwrote: " << err;
    EXPECT_EQ(lines_in(err), 1) << c.what << "\nwrote: " << err;
  }
  // A misspelt button fails before any play: the wait ahead of it never started.
  const fs::path file = dir_ / "early.txt";
  std::ofstream(file) << "wait 1s\nbutton Fier1\n";
  std::string err, out;
  // run_script does not hand back stdout, which the next check needs, so the options are spelled
  // out here.
  EXPECT_EQ(run_args({"--headless", "--content", kContent, "--data-dir", (dir_ / "data").string(),
                      "--script", file.string()},
                     &err, &out),
            1);
  EXPECT_EQ(out.find("wait 1s"), std::string::npos) << out;
  std::string err2;
  EXPECT_EQ(run_script("key E\nkey \"Left Ctrl\"\nkey Space\nbutton Fire1\nbutton Fire2\n", &err2),
            0)
      << err2;
}

TEST(InputNames, NamedButtonsComeFromTheContentsInterfaceFile) {
  std::vector<std::string> buttons;
  std::string error;
  // Reads the game's own content folder, not the script fixture's. The assert ends the test on
  // failure, since the list could not be judged then.
  ASSERT_TRUE(app::named_buttons(std::string(RATGAME_SOURCE_DIR) + "/content", buttons, error))
      << error;
  EXPECT_NE(std::find(buttons.begin(), buttons.end(), "Fire1"), buttons.end());
  EXPECT_NE(std::find(buttons.begin(), buttons.end(), "Fire2"), buttons.end());
}

}  // namespace
