// Acceptance: the levels whose goals need torn shirts, played from their scripts through the
// program itself (app::run, headless, a fresh data folder per test), and their doors as a
// player meets them: a shut door stops the rat, an opened one lets it through.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/run.h"
#include "engine/core/log.h"
#include "engine/store/key_value_store.h"
#include "tests/game/program_fixture.h"

namespace {
namespace fs = std::filesystem;

const fs::path kContent = fs::path(RATGAME_SOURCE_DIR) / "content";
const fs::path kScripts = kContent / "scripts" / "levels";

class ShirtLevels : public game::test::ProgramTest {
 protected:
  int run_text(int scene, const std::string& script, std::string* err) {
    return run_program_text(std::to_string(scene), script, err);
  }
};

class ShirtLevelClear : public ShirtLevels, public ::testing::WithParamInterface<int> {};

TEST_P(ShirtLevelClear, TearingTheShirtsAndDoingTheRestClearsTheLevelAndPaysOnce) {
  const int level = GetParam();
  const std::string n = std::to_string(level);
  std::string err;
  ASSERT_EQ(run_program(level, kScripts / ("level" + n + ".txt"), &err), 0) << err;
  EXPECT_EQ(stored("Lock" + n), 1);
  EXPECT_EQ(stored("Lock" + std::to_string(level + 1)), 0);
  EXPECT_EQ(stored("GameScore"), 200);
}

INSTANTIATE_TEST_SUITE_P(Levels, ShirtLevelClear, ::testing::Values(2, 10),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return "Level" + std::to_string(p.param);
                         });

// Level 2 has exactly the four shirts it needs: torn back to back, running from one to the
// next while the last is still being torn, every one of them still counts.
TEST_F(ShirtLevels, LevelTwoClearsWithItsShirtsTornBackToBack) {
  std::string err;
  ASSERT_EQ(run_program(2, kScripts / "level2_back_to_back.txt", &err), 0) << err;
  EXPECT_EQ(stored("Lock2"), 1);
}

// Each level's door, shut: the rat walks up to it from one side and cannot reach the other.
TEST_F(ShirtLevels, AShutDoorStopsTheRat) {
  struct Case {
    int level;
    const char* door;
  };
  const Case cases[] = {{2, "BedroomDoor"}, {10, "BathroomDoor"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.door);
    const std::string door = c.door;
    std::string err;
    const int status = run_text(c.level,
                                "wait 10.1s\nclick StartButton\n"
                                "walk_to " +
                                    door +
                                    "/StandIn within 0.3 timeout 10s\n"
                                    "walk_to " +
                                    door + "/StandOut within 0.3 timeout 6s\n",
                                &err);
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("script line 4: walk_to " + door + "/StandOut"), std::string::npos) << err;
    EXPECT_NE(err.find("found the rat still"), std::string::npos) << err;
  }
}

// The door of level 2 the other way round: opened from the living room it swings into the
// bedroom, and the rat closes it from the bedroom with the other closing clip.
TEST_F(ShirtLevels, TheBedroomDoorOpensAndClosesFromTheLivingRoomSideToo) {
  std::string err;
  ASSERT_EQ(run_text(2,
                     "wait 10.1s\nclick StartButton\n"
                     "walk_to BedroomDoor/StandIn within 0.3 timeout 10s\n"
                     "click OpenDoorButton\nwait 1.2s\n"
                     "walk_to BedroomDoor/StandOut within 0.3 timeout 10s\n"
                     "click CloseDoorButton\nwait 1.2s\n"
                     "expect BedroomDoor/Hinge/door_hinge.yaw == 0\n"
                     "expect active OpenDoorButton\n"
                     "click OpenDoorButton\n"
                     "expect BedroomDoor/door_script.door_pos == 2\n"
                     "wait 1.2s\n"
                     "expect BedroomDoor/Hinge/door_hinge.yaw == 90\n"
                     "expect inactive OpenDoorButton\nexpect inactive CloseDoorButton\n"
                     "walk_to BedroomDoor/StandIn within 0.3 timeout 10s\n"
                     "expect active CloseDoorButton\n"
                     "click CloseDoorButton\n"
                     "expect BedroomDoor/door_script.door_pos == 0\n"
                     "wait 1.2s\n"
                     "expect BedroomDoor/Hinge/door_hinge.yaw == 0\n"
                     "walk_to BedroomDoor/StandOut within 0.3 timeout 6s\n",
                     &err),
            1);
  // Shut again from the bedroom: the rat is stopped on its way back.
  EXPECT_NE(err.find("script line 23: walk_to BedroomDoor/StandOut"), std::string::npos) << err;
  EXPECT_EQ(stored("Lock2"), 0);
}

}  // namespace
