#pragma once

// The program run in this process on the script fixture content (tests/data/script_content),
// in the shared program fixture's fresh folder: the script beside the saved progress.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/program_fixture.h"

namespace app::test {

namespace fs = std::filesystem;

inline const std::string kContent = std::string(RATGAME_SOURCE_DIR) + "/tests/data/script_content";

class ScriptRun : public support::ProgramFixture {
 protected:
  // Runs a script against the fixture content; `err` receives what the program wrote to stderr.
  int run_script(const std::string& script, std::string* err = nullptr,
                 std::vector<std::string> extra = {}) {
    const fs::path file = dir_ / "play.txt";
    std::ofstream(file) << script;
    std::vector<std::string> args = {
        "--headless", "--content",  content_, "--data-dir", (dir_ / "data").string(),
        "--script",   file.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_args(args, err);
  }

  // The same options with a screen of the test's own (without --headless).
  static int run_args_with_screen(const std::vector<std::string>& args, app::OpenScreen screen,
                                  std::string* err = nullptr, std::string* out = nullptr) {
    return run_args(args, err, out, screen);
  }

  std::string content_ = kContent;  // the content folder the scripts play on
};

}  // namespace app::test
