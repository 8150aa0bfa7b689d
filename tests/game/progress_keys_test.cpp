// The saved progress keys: their exact texts, the composite keys, and a world without a store.

#include "game/level/progress_keys.h"

#include <gtest/gtest.h>

#include "level_fixture.h"

namespace game::test {
namespace {

TEST(ProgressKeys, TextsAreTheOnesTheSavedDataUses) {
  EXPECT_EQ(progress::kGameScore, "GameScore");
  EXPECT_EQ(progress::kPlayer, "Player");
  EXPECT_EQ(progress::kLevelLoad, "lvl_load");
  EXPECT_EQ(progress::kMainSound, "mainSound");
}

TEST(ProgressKeys, CompositeKeysArePrefixAndDecimalNumber) {
  struct Case {
    int n;
    const char* lock;
    const char* rat;
  };
  const Case cases[] = {
      {0, "Lock0", "unlock_rat0"},    {1, "Lock1", "unlock_rat1"},    {5, "Lock5", "unlock_rat5"},
      {10, "Lock10", "unlock_rat10"}, {12, "Lock12", "unlock_rat12"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(progress::lock_key(c.n), c.lock);
    EXPECT_EQ(progress::unlock_rat_key(c.n), c.rat);
  }
  // A scene loaded by name has no build index: no key, rather than "Lock-1".
  EXPECT_EQ(progress::lock_key(-1), "");
  EXPECT_EQ(progress::unlock_rat_key(-3), "");
}

class ProgressStoreTest : public LevelTest {};

TEST_F(ProgressStoreTest, MissingKeysReadZeroAndWritesAreSeenAtOnce) {
  EXPECT_EQ(progress::read(world, progress::kGameScore), 0);
  EXPECT_EQ(progress::read(world, "Lock7"), 0);
  EXPECT_FALSE(progress::sound_on(world));
  progress::write(world, progress::kMainSound, 1);
  EXPECT_TRUE(progress::sound_on(world));
  progress::write(world, progress::kMainSound, 2);  // only 1 means on
  EXPECT_FALSE(progress::sound_on(world));
  progress::write(world, "", 5);  // a key that could not be made is not written
  EXPECT_FALSE(store->has_key(""));
  progress::write(world, "Lock3", 1);
  EXPECT_TRUE(progress::flush(world));
  engine::KeyValueStore reopened(store->file());
  EXPECT_EQ(reopened.get_int("Lock3"), 1);
}

TEST_F(ProgressStoreTest, AWorldWithoutAStoreReadsZeroKeepsNothingAndSaysSoOnce) {
  world.set_store(nullptr);
  progress::write(world, progress::kGameScore, 200);
  EXPECT_EQ(progress::read(world, progress::kGameScore), 0);
  EXPECT_FALSE(progress::flush(world));
  int said = 0;
  for (const std::string& line : engine::Log::lines()) {
    if (line.find("no key-value store") != std::string::npos) ++said;
  }
  EXPECT_LE(said, 1);
  world.set_store(store.get());
}

}  // namespace
}  // namespace game::test
