#pragma once

// The program as CI runs it (app::run, headless) on the shipped content, with a fresh data
// folder per test; a second run on the same folder is the next start of the game.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/run.h"
#include "engine/core/log.h"
#include "engine/store/key_value_store.h"

namespace game::test {

namespace fs = std::filesystem;

inline const fs::path kContent = fs::path(RATGAME_SOURCE_DIR) / "content";

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "ratgame_program_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    data_ = pattern;
    engine::Log::set_echo(false);
    engine::Log::clear();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(data_, ec);
    engine::Log::set_echo(true);
  }

  // Runs the program on `scene` (a build index or a name; empty for the default) with a script
  // file. Its exit status is returned and what it wrote to stderr goes into `err`.
  int run_program(const std::string& scene, const fs::path& script, std::string* err) {
    std::vector<std::string> args = {"--headless", "--content", kContent.string(), "--data-dir",
                                     data_.string()};
    if (!scene.empty()) args.insert(args.end(), {"--scene", scene});
    args.insert(args.end(), {"--script", script.string()});
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    const int status = app::run(args);
    *err = ::testing::internal::GetCapturedStderr();
    (void)::testing::internal::GetCapturedStdout();
    return status;
  }
  int run_program(int scene, const fs::path& script, std::string* err) {
    return run_program(std::to_string(scene), script, err);
  }
  // The same with a script written here.
  int run_program_text(const std::string& scene, const std::string& script, std::string* err) {
    const fs::path file = data_ / "check.txt";
    std::ofstream(file) << script;
    return run_program(scene, file, err);
  }

  int stored(const std::string& key) {
    engine::KeyValueStore store(engine::store_file_in(data_));
    return store.get_int(key);
  }
  void store(const std::vector<std::pair<std::string, int>>& values) {
    engine::KeyValueStore store(engine::store_file_in(data_));
    for (const auto& [key, value] : values) store.set_int(key, value);
    ASSERT_TRUE(store.flush());
  }

  fs::path data_;
};

}  // namespace game::test
