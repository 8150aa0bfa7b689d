// Acceptance: the levels with animals and the man, played by their scripts through the program
// itself (app::run, headless, a fresh data folder per run).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/run.h"
#include "engine/core/log.h"
#include "engine/store/key_value_store.h"

namespace {
namespace fs = std::filesystem;

const fs::path kContent = fs::path(RATGAME_SOURCE_DIR) / "content";
const fs::path kScripts = kContent / "scripts" / "levels";

struct Playthrough {
  const char* script;
  int level;
  bool clears;
};

class NpcLevels : public ::testing::TestWithParam<Playthrough> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "ratgame_npc_levels_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    data_ = pattern;
    engine::Log::set_echo(false);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(data_, ec);
    engine::Log::set_echo(true);
  }

  fs::path data_;
};

TEST_P(NpcLevels, TheScriptPlaysThrough) {
  const Playthrough& p = GetParam();
  const std::vector<std::string> args = {"--headless",
                                         "--content",
                                         kContent.string(),
                                         "--data-dir",
                                         data_.string(),
                                         "--scene",
                                         std::to_string(p.level),
                                         "--script",
                                         (kScripts / p.script).string()};
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  const int status = app::run(args);
  const std::string err = ::testing::internal::GetCapturedStderr();
  (void)::testing::internal::GetCapturedStdout();
  ASSERT_EQ(status, 0) << err;
  engine::KeyValueStore store(engine::store_file_in(data_));
  EXPECT_EQ(store.get_int("Lock" + std::to_string(p.level)), p.clears ? 1 : 0);
  EXPECT_EQ(store.get_int("GameScore"), p.clears ? 200 : 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, NpcLevels,
                         ::testing::Values(Playthrough{"level4.txt", 4, true},
                                           Playthrough{"level9.txt", 9, true},
                                           Playthrough{"level12.txt", 12, true},
                                           Playthrough{"level6_man.txt", 6, false}),
                         [](const ::testing::TestParamInfo<Playthrough>& info) {
                           std::string name = info.param.script;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
