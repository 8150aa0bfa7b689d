#pragma once

// The program as CI runs it (app::run, headless) on the shipped content, in the shared program
// fixture's fresh folder, which is the data folder; a second run on it is the next start of the
// game.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/store/key_value_store.h"
#include "tests/support/program_fixture.h"

namespace game::test {

namespace fs = std::filesystem;

inline const fs::path kContent = fs::path(RATGAME_SOURCE_DIR) / "content";

class ProgramTest : public support::ProgramFixture {
 protected:
  // Runs the program on `scene` (a build index or a name; empty for the default) with a script
  // file. Its exit status is returned and what it wrote to stderr goes into `err`.
  int run_program(const std::string& scene, const fs::path& script, std::string* err) {
    std::vector<std::string> args = {"--headless", "--content", kContent.string(), "--data-dir",
                                     data_.string()};
    if (!scene.empty()) args.insert(args.end(), {"--scene", scene});
    args.insert(args.end(), {"--script", script.string()});
    return run_args(args, err);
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

  const fs::path& data_ = dir_;  // the data folder is the test's own folder
};

}  // namespace game::test
