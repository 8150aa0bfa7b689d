// Acceptance: the shipped menu played as a player would, headless, through the program itself
// (app::run) with the scripts in content/scripts/menu and a fresh data folder per test. A
// second run on the same folder is the next start of the game.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/run.h"
#include "engine/core/log.h"
#include "engine/store/key_value_store.h"
#include "tests/game/program_fixture.h"

namespace {
namespace fs = std::filesystem;

const fs::path kContent = fs::path(RATGAME_SOURCE_DIR) / "content";
const fs::path kScripts = kContent / "scripts" / "menu";

class MenuScript : public game::test::ProgramTest {
 protected:
  // The program from the menu (build index 0) with one of the menu scripts.
  int run_menu(const std::string& script, std::string* err) {
    return run_program(0, kScripts / script, err);
  }
};

TEST_F(MenuScript, ALevelPickedFromTheListLoadsBehindTheLoadingPage) {
  std::string err;
  ASSERT_EQ(run_menu("level_from_list.txt", &err), 0) << err;
  // The menu does not touch the progress a level writes.
  EXPECT_EQ(stored("lvl_load"), 0);
  EXPECT_EQ(stored("Lock1"), 0);
}

TEST_F(MenuScript, TheNextLevelExitOpensTheListWithTheClearedLevelsUnlocked) {
  store({{"lvl_load", 1}, {"Lock1", 1}, {"Lock2", 1}});
  std::string err;
  ASSERT_EQ(run_menu("levels_unlocked.txt", &err), 0) << err;
  EXPECT_EQ(stored("lvl_load"), 1);
}

TEST_F(MenuScript, APurchaseAndTheChosenRatSurviveASecondRun) {
  store({{"GameScore", 1200}});
  std::string err;
  ASSERT_EQ(run_menu("shop_purchase.txt", &err), 0) << err;
  EXPECT_EQ(stored("GameScore"), 200);
  EXPECT_EQ(stored("unlock_rat1"), 1);
  EXPECT_EQ(stored("unlock_rat2"), 0);
  EXPECT_EQ(stored("Player"), 1);
  ASSERT_EQ(run_menu("shop_second_run.txt", &err), 0) << err;
}

TEST_F(MenuScript, TheSoundSwitchIsSavedAndTheMusicSwitchIsNot) {
  std::string err;
  ASSERT_EQ(run_menu("sound_switch.txt", &err), 0) << err;
  EXPECT_EQ(stored("mainSound"), 1);
  ASSERT_EQ(run_menu("sound_second_run.txt", &err), 0) << err;
}

TEST_F(MenuScript, PromotionPagesAndSettingsWork) {
  std::string err;
  ASSERT_EQ(run_menu("more_games.txt", &err), 0) << err;
}

// A script that expects what the menu does not do fails, so the passes above mean something.
TEST_F(MenuScript, AWrongExpectationFails) {
  const fs::path script = data_ / "wrong.txt";
  {
    std::FILE* f = std::fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("frames 2\nexpect Menu/UI/Pages/Levels/Level2/Button.clickable == true\n", f);
    std::fclose(f);
  }
  const std::vector<std::string> args = {"--headless",   "--content",    kContent.string(),
                                         "--data-dir",   data_.string(), "--script",
                                         script.string()};
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  const int status = app::run(args);
  const std::string err = ::testing::internal::GetCapturedStderr();
  (void)::testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find("Level2/Button.clickable"), std::string::npos) << err;
}

}  // namespace
