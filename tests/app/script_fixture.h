#pragma once

// The program run in this process on the script fixture content (tests/data/script_content),
// with a fresh folder per test for the script and the saved progress.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/run.h"
#include "engine/core/log.h"

namespace app::test {

namespace fs = std::filesystem;

inline const std::string kContent = std::string(RATGAME_SOURCE_DIR) + "/tests/data/script_content";

class ScriptRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("ratgame_script_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    engine::Log::set_echo(false);
    engine::Log::clear();
  }
  void TearDown() override { fs::remove_all(dir_); }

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

  // The program with these options; `err` receives what it wrote to stderr, `out` to stdout.
  static int run_args(const std::vector<std::string>& args, std::string* err = nullptr,
                      std::string* out = nullptr) {
    return run_args_with_screen(args, nullptr, err, out);
  }
  // The same with a screen of the test's own (without --headless).
  static int run_args_with_screen(const std::vector<std::string>& args, app::OpenScreen screen,
                                  std::string* err = nullptr, std::string* out = nullptr) {
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    const int status = app::run(args, screen);
    const std::string e = ::testing::internal::GetCapturedStderr();
    const std::string o = ::testing::internal::GetCapturedStdout();
    if (err) *err = e;
    if (out) *out = o;
    return status;
  }

  fs::path dir_;
  std::string content_ = kContent;  // the content folder the scripts play on
};

}  // namespace app::test
