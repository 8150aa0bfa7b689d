// --frame-stats: the frame times a run reports at exit, and what the program prints.

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "app/frame_stats.h"
#include "app/options.h"

namespace {

namespace fs = std::filesystem;

// Known frame times go into app::FrameStats in seconds and come back as figures in milliseconds;
// the option parser and a real headless run are then checked for --frame-stats. Percentiles are
// compared within a tolerance, while the maximum and its frame number, counted from 1, must be
// exact.
TEST(FrameStats, MedianPercentileAndTheSlowestFrame) {
  app::FrameStats stats;
  // 98 frames of 2 ms, one of 7.5 ms, and the 60th of 40 ms.
  for (int i = 1; i <= 100; ++i) {
    stats.add(i == 60 ? 0.040 : i == 30 ? 0.0075 : 0.002);
  }
  EXPECT_EQ(stats.frames(), 100);
  EXPECT_NEAR(stats.percentile_ms(0.5), 2.0, 0.01);
  EXPECT_NEAR(stats.percentile_ms(0.99), 7.5, 0.01);
  EXPECT_DOUBLE_EQ(stats.max_ms(), 40.0);
  EXPECT_EQ(stats.max_frame(), 60);
  EXPECT_EQ(stats.line(),
            "frame-stats: 100 frames, median 2.00 ms, p99 7.50 ms, max 40.00 ms (frame 60)");
}

TEST(FrameStats, LongFramesAndNoFrames) {
  app::FrameStats none;
  EXPECT_EQ(none.line(),
            "frame-stats: 0 frames, median 0.00 ms, p99 0.00 ms, max 0.00 ms (frame 0)");
  app::FrameStats slow;
  slow.add(0.250);
  slow.add(12.0);  // past the histogram: still the exact maximum
  // The lower of the two frames counts as the median, 250 ms and not a mean with the 12 s one.
  EXPECT_NEAR(slow.percentile_ms(0.5), 250.0, 1.0);
  EXPECT_DOUBLE_EQ(slow.max_ms(), 12000.0);
  EXPECT_EQ(slow.max_frame(), 2);
}

TEST(FrameStats, TheOptionIsParsed) {
  app::Options o;
  std::string error;
  ASSERT_TRUE(app::parse_options({"--headless", "--frame-stats"}, o, error)) << error;
  EXPECT_TRUE(o.frame_stats);
}

TEST(FrameStats, AHeadlessRunPrintsOneLineAtExit) {
  // The process id keeps test processes that run at the same time out of each other's saved
  // progress.
  const std::string data =
      (fs::temp_directory_path() / ("ratgame_stats_" + std::to_string(getpid()))).string();
  const std::string command = std::string(RATGAME_BINARY) + " --headless --frames 40 --content " +
                              RATGAME_SOURCE_DIR + "/content --data-dir " + data +
                              " --frame-stats 2>/dev/null";
  FILE* out = popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string text;
  char buf[512];
  while (fgets(buf, sizeof buf, out)) text += buf;
  // pclose gives the wait status of the shell, which is 0 only when the command exited normally
  // with 0.
  EXPECT_EQ(pclose(out), 0);
  fs::remove_all(data);
  const std::regex line(
      R"(frame-stats: 40 frames, median [0-9]+\.[0-9]{2} ms, p99 [0-9]+\.[0-9]{2} ms, max [0-9]+\.[0-9]{2} ms \(frame [0-9]+\)\n)");
  std::smatch m;
  // A search, not a full match, because the run may print other lines too.
  EXPECT_TRUE(std::regex_search(text, m, line)) << text;
}

}  // namespace
