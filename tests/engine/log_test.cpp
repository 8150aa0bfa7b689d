// The log in memory stays bounded however long a fault repeats, and keeps the latest lines.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"

namespace engine {
namespace {

// Floods the log with nine times its line limit, tracking the highest count held, then checks that
// the newest line stayed and the first went. One oversized line then tests the byte limit, and a
// clear must empty both the lines and the running count.
TEST(Log, KeepsTheLatestLinesWithinItsBounds) {
  Log::set_echo(false);
  Log::clear();
  const size_t total = Log::kMaxLines * 9;
  size_t most = 0;
  for (size_t i = 0; i < total; ++i) {
    Log::write("store: could not save (" + std::to_string(i) + ") " + std::string(300, 'x'));
    most = std::max(most, Log::lines().size());
  }
  EXPECT_LE(most, Log::kMaxLines);
  EXPECT_EQ(Log::written(), total);
  // rfind from position 0 matches only at the start.
  EXPECT_EQ(
      Log::lines().back().rfind("store: could not save (" + std::to_string(total - 1) + ")", 0),
      0u);
  EXPECT_TRUE(Log::contains("(" + std::to_string(total - 1) + ")"));
  EXPECT_FALSE(Log::contains("(0)"));

  Log::write(std::string(Log::kMaxLineBytes * 10, 'y'));
  EXPECT_EQ(Log::lines().back().size(), Log::kMaxLineBytes);
  Log::clear();
  EXPECT_TRUE(Log::lines().empty());
  EXPECT_EQ(Log::written(), 0u);
  Log::set_echo(true);
}

}  // namespace
}  // namespace engine
