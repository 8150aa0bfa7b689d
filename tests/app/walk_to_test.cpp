// The scripted walk_to command on a small yard: it steers the touch stick until the rat (the
// object tagged "Player") is within reach, through the physics layer's character controller.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/run.h"
#include "engine/core/log.h"

namespace {
namespace fs = std::filesystem;

const std::string kContent = std::string(RATGAME_SOURCE_DIR) + "/tests/data/walk_content";

class WalkTo : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("ratgame_walk_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    engine::Log::set_echo(false);
    engine::Log::clear();
  }
  void TearDown() override { fs::remove_all(dir_); }

  int run_script(const std::string& script, std::string* err) {
    const fs::path file = dir_ / "walk.txt";
    std::ofstream(file) << script;
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    const int status = app::run({"--headless", "--content", kContent, "--data-dir",
                                 (dir_ / "data").string(), "--script", file.string()});
    *err = ::testing::internal::GetCapturedStderr();
    (void)::testing::internal::GetCapturedStdout();
    return status;
  }

  fs::path dir_;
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
