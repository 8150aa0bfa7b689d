// The scripted walk_to command on a small yard: it steers the touch stick until the rat (the
// object tagged "Player") is within reach, through the physics layer's character controller.

#include <gtest/gtest.h>

#include <string>

#include "tests/app/script_fixture.h"

namespace {

const std::string kYard = std::string(RATGAME_SOURCE_DIR) + "/tests/data/walk_content";

// The script fixture on the yard.
class WalkTo : public app::test::ScriptRun {
 protected:
  WalkTo() { content_ = kYard; }
};

TEST_F(WalkTo, ReachesEachNamedObjectInTurn) {
  // Each walk ends within reach, so the one after it with no time to spare has nothing to do.
  const std::string script = R"(wait 0.2s
walk_to Cheese within 0.5 timeout 15s
walk_to Cheese within 0.5 timeout 0.01s
walk_to Crumb within 0.4 timeout 20s
walk_to Crumb within 0.4 timeout 0.01s
walk_to Cheese timeout 20s
)";
  std::string err;
  EXPECT_EQ(run_script(script, &err), 0) << err;
}

TEST_F(WalkTo, FailsAtItsTimeoutWhenTheWayIsBarred) {
  std::string err;
  EXPECT_EQ(run_script("walk_to Pantry within 0.5 timeout 4s\n", &err), 1);
  EXPECT_NE(err.find("script line 1"), std::string::npos) << err;
  EXPECT_NE(err.find("expected to reach within 0.50 m"), std::string::npos) << err;
  EXPECT_NE(err.find(" away"), std::string::npos) << err;
}

TEST_F(WalkTo, FailsAtOnceForAnObjectThatIsNotThere) {
  std::string err;
  EXPECT_EQ(run_script("walk_to Attic timeout 4s\n", &err), 1);
  EXPECT_NE(err.find("\"Attic\""), std::string::npos) << err;
}

}  // namespace
