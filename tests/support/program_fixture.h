#pragma once

// The program (app::run) run in this process, as CI starts it, with a fresh temporary folder per
// test for its scripts and saved progress, a quiet log, and what it wrote to stderr and stdout
// caught for the test to read. The suites that play scripts build on it with their own content.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/run.h"
#include "engine/core/log.h"

namespace support {

class ProgramFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ratgame_program_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "cannot make a temporary folder";
    dir_ = pattern;
    engine::Log::set_echo(false);
    engine::Log::clear();
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    engine::Log::set_echo(true);
  }

  // The program with these options and, without --headless, a screen of the test's own. Its exit
  // status is returned; `err` receives what it wrote to stderr, `out` to stdout.
  static int run_args(const std::vector<std::string>& args, std::string* err = nullptr,
                      std::string* out = nullptr, app::OpenScreen screen = nullptr) {
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    const int status = app::run(args, screen);
    const std::string e = ::testing::internal::GetCapturedStderr();
    const std::string o = ::testing::internal::GetCapturedStdout();
    if (err) *err = e;
    if (out) *out = o;
    return status;
  }

  std::filesystem::path dir_;  // this test's own folder, removed after it
};

}  // namespace support
