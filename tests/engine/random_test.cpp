// The shared random generator: reproducible from a seed, and ranges that hold what they say.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/core/random.h"
#include "tests/support/case_names.h"

namespace engine {
namespace {

// Takes the generator by reference, so a second call carries on where the first stopped.
std::vector<uint32_t> draws(Random& r, int n) {
  std::vector<uint32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(r.next_u32());
  return out;
}

TEST(RandomTest, TheSameSeedGivesTheSameSequence) {
  Random a(42);
  Random b(42);
  EXPECT_EQ(draws(a, 100), draws(b, 100));
  Random c(43);
  EXPECT_NE(draws(a, 100), draws(c, 100));
  // Seeding again starts the sequence over, whatever was drawn before.
  a.set_seed(7);
  const auto first = draws(a, 50);
  a.set_seed(7);
  EXPECT_EQ(draws(a, 50), first);
  // Some generators never leave an all-zero state, so a seed of 0 must still give a usable
  // sequence.
  Random zero(0);
  EXPECT_NE(draws(zero, 4), std::vector<uint32_t>(4, 0u));
}

struct IntRange {
  int min;
  int max_exclusive;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// IntRange.
void PrintTo(const IntRange& c, std::ostream* os) {
  *os << "[" << c.min << ", " << c.max_exclusive << ")";
}

class RandomIntTest : public ::testing::TestWithParam<IntRange> {};

TEST_P(RandomIntTest, NeverReturnsTheUpperBoundAndCoversEveryValueEvenly) {
  const IntRange c = GetParam();
  Random r(12345);
  std::map<int, int> seen;
  const int span = c.max_exclusive - c.min;
  // Gives each value 2000 expected hits: [3, 10) has a span of 7 and takes 14000 draws. A span
  // above 1073741 would overflow int here.
  const int n = 2000 * span;
  for (int i = 0; i < n; ++i) {
    const int v = r.range(c.min, c.max_exclusive);
    ASSERT_GE(v, c.min);
    ASSERT_LT(v, c.max_exclusive);
    ++seen[v];
  }
  // Each key was checked to lie in the range, so a full count means that no value was missed.
  ASSERT_EQ(static_cast<int>(seen.size()), span);
  for (const auto& [value, hits] : seen) {
    EXPECT_NEAR(hits, 2000, 250) << "value " << value;
  }
}

INSTANTIATE_TEST_SUITE_P(Random, RandomIntTest,
                         ::testing::Values(IntRange{0, 2}, IntRange{3, 10}, IntRange{-5, 5},
                                           IntRange{0, 1}, IntRange{-2147483647 - 1, -2147483640}),
                         [](const ::testing::TestParamInfo<IntRange>& info) {
                           using test_support::number_name;
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so a minus sign cannot appear as it is.
                           return number_name(info.param.min) + "_to_" +
                                  number_name(info.param.max_exclusive);
                         });

TEST(RandomTest, AnEmptyIntRangeGivesItsMinimum) {
  Random r;
  EXPECT_EQ(r.range(5, 5), 5);
  // With the bounds reversed the minimum still wins, even though it lies above the upper bound.
  EXPECT_EQ(r.range(5, 2), 5);
}

TEST(RandomTest, FloatRangeStaysWithinItsBoundsAndFillsThem) {
  Random r(99);
  float lo = 1e9f;
  float hi = -1e9f;
  for (int i = 0; i < 100000; ++i) {
    const float v = r.range(-2.5f, 4.0f);
    ASSERT_GE(v, -2.5f);
    ASSERT_LE(v, 4.0f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    const float u = r.value();
    ASSERT_GE(u, 0.0f);
    ASSERT_LE(u, 1.0f);
  }
  // The range is 6.5 wide, so about 150 of the 100000 draws should fall within 0.01 of either end.
  EXPECT_LT(lo, -2.49f);
  EXPECT_GT(hi, 3.99f);
  EXPECT_EQ(r.range(3.0f, 3.0f), 3.0f);
}

}  // namespace
}  // namespace engine
