// Removing many pairs in one walk, and adding pairs known to be new without looking for them,
// must leave the pair table as Bullet's own removal and addition leave it, pair for pair and in
// the same order (the order pairs are stepped in), with a hash through which Bullet goes on
// finding, adding and removing pairs.

#include "engine/physics/pair_cache.h"

#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace engine::physics_detail {
namespace {

struct CountingGhosts : btOverlappingPairCallback {
  btBroadphasePair* addOverlappingPair(btBroadphaseProxy*, btBroadphaseProxy*) override {
    ++added;
    return nullptr;
  }
  void* removeOverlappingPair(btBroadphaseProxy*, btBroadphaseProxy*, btDispatcher*) override {
    ++removed;
    return nullptr;
  }
  void removeOverlappingPairsContainingProxy(btBroadphaseProxy*, btDispatcher*) override {}
  int added = 0;
  int removed = 0;
};

// Pairs with either proxy in the doomed half of the ids.
struct Doomed : btOverlapCallback {
  bool processOverlap(btBroadphasePair& pair) override {
    ++seen;
    return pair.m_pProxy0->getUid() % 3 == 0 || pair.m_pProxy1->getUid() % 7 == 0;
  }
  int seen = 0;
};

std::vector<std::pair<int, int>> ids(btOverlappingPairCache& cache) {
  std::vector<std::pair<int, int>> out;
  btBroadphasePairArray& pairs = cache.getOverlappingPairArray();
  for (int i = 0; i < pairs.size(); ++i) {
    out.emplace_back(pairs[i].m_pProxy0->getUid(), pairs[i].m_pProxy1->getUid());
  }
  return out;
}

TEST(LayerPairCacheTest, RemovesInOneWalkWhatBulletsRemovalRemovesAndLeavesATableBulletCanUse) {
  std::vector<std::unique_ptr<btBroadphaseProxy>> proxies;
  for (int i = 0; i < 400; ++i) {
    proxies.push_back(std::make_unique<btBroadphaseProxy>(btVector3(0, 0, 0), btVector3(1, 1, 1),
                                                          nullptr, 1, -1));
    proxies.back()->m_uniqueId = i + 2;
  }
  LayerPairCache ours;
  btHashedOverlappingPairCache bullets;
  CountingGhosts our_ghosts;
  CountingGhosts bullets_ghosts;
  // Bullet declares the setter private in the hashed table and public in its base.
  static_cast<btOverlappingPairCache&>(ours).setInternalGhostPairCallback(&our_ghosts);
  static_cast<btOverlappingPairCache&>(bullets).setInternalGhostPairCallback(&bullets_ghosts);
  std::mt19937 random(3);
  std::uniform_int_distribution<int> any(0, static_cast<int>(proxies.size()) - 1);
  auto add_both = [&](int count) {
    for (int n = 0; n < count; ++n) {
      const int a = any(random);
      const int b = any(random);
      if (a == b) continue;
      ours.addOverlappingPair(proxies[a].get(), proxies[b].get());
      bullets.addOverlappingPair(proxies[a].get(), proxies[b].get());
    }
  };
  // Enough pairs for the table to grow several times.
  add_both(3000);
  ASSERT_EQ(ids(ours), ids(bullets));
  const int before = ours.getNumOverlappingPairs();

  Doomed our_doomed;
  Doomed bullets_doomed;
  ours.remove_pairs(our_doomed, nullptr);
  bullets.processAllOverlappingPairs(&bullets_doomed, nullptr);
  EXPECT_EQ(ids(ours), ids(bullets));
  EXPECT_EQ(our_doomed.seen, bullets_doomed.seen);
  EXPECT_EQ(our_ghosts.removed, bullets_ghosts.removed);
  EXPECT_GT(our_ghosts.removed, before / 3);
  EXPECT_EQ(ours.getNumOverlappingPairs(), before - our_ghosts.removed);

  // Bullet finds every pair that stayed through the new hash, and none that went.
  for (const auto& [a, b] : ids(bullets)) {
    const btBroadphasePair* found = ours.findPair(proxies[a - 2].get(), proxies[b - 2].get());
    ASSERT_NE(found, nullptr) << a << ", " << b;
    EXPECT_EQ(found->m_pProxy0->getUid(), a);
  }
  EXPECT_EQ(ours.findPair(proxies[1].get(), proxies[3].get()), nullptr);  // ids 3 and 5: doomed
  // And goes on adding and removing through it as through its own.
  add_both(2000);
  for (int n = 0; n < 500; ++n) {
    const btBroadphasePairArray& pairs = bullets.getOverlappingPairArray();
    const btBroadphasePair& pick = pairs[static_cast<int>(random() % pairs.size())];
    btBroadphaseProxy* a = pick.m_pProxy0;
    btBroadphaseProxy* b = pick.m_pProxy1;
    ours.removeOverlappingPair(a, b, nullptr);
    bullets.removeOverlappingPair(a, b, nullptr);
  }
  EXPECT_EQ(ids(ours), ids(bullets));
}

TEST(LayerPairCacheTest, AddsNewPairsWithoutASearchAsBulletAddsThem) {
  std::vector<std::unique_ptr<btBroadphaseProxy>> proxies;
  for (int i = 0; i < 300; ++i) {
    // Every tenth proxy meets nothing: the filter keeps its pairs out of both tables.
    const int mask = i % 10 == 9 ? 0 : -1;
    proxies.push_back(std::make_unique<btBroadphaseProxy>(btVector3(0, 0, 0), btVector3(1, 1, 1),
                                                          nullptr, 1, mask));
    // Ids out of the proxies' order, so that the lower id is not always the first proxy given.
    proxies.back()->m_uniqueId = (i * 37) % 300 + 2;
  }
  LayerPairCache ours;
  btHashedOverlappingPairCache bullets;
  CountingGhosts our_ghosts;
  CountingGhosts bullets_ghosts;
  static_cast<btOverlappingPairCache&>(ours).setInternalGhostPairCallback(&our_ghosts);
  static_cast<btOverlappingPairCache&>(bullets).setInternalGhostPairCallback(&bullets_ghosts);
  // Every pair of a proxy with the ones after it, as pieces coming back one by one meet the
  // ones already back: each pair new when it is added, thousands of them, through several
  // growths of the table.
  int refused = 0;
  for (int a = 0; a < 120; ++a) {
    for (int b = a + 1; b < 120; ++b) {
      const bool ours_added = ours.add_new_pair(proxies[b].get(), proxies[a].get()) != nullptr;
      const bool bullets_added =
          bullets.addOverlappingPair(proxies[b].get(), proxies[a].get()) != nullptr;
      ASSERT_EQ(ours_added, bullets_added) << a << ", " << b;
      refused += ours_added ? 0 : 1;
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(ours.getNumOverlappingPairs(), 5000);
  ASSERT_EQ(ids(ours), ids(bullets));
  EXPECT_EQ(our_ghosts.added, bullets_ghosts.added);

  // Bullet finds, removes and adds through the hash as through its own.
  std::mt19937 random(5);
  for (int n = 0; n < 1500; ++n) {
    const btBroadphasePairArray& pairs = bullets.getOverlappingPairArray();
    const btBroadphasePair& pick = pairs[static_cast<int>(random() % pairs.size())];
    btBroadphaseProxy* a = pick.m_pProxy0;
    btBroadphaseProxy* b = pick.m_pProxy1;
    ASSERT_NE(ours.findPair(a, b), nullptr);
    ours.removeOverlappingPair(a, b, nullptr);
    bullets.removeOverlappingPair(a, b, nullptr);
    EXPECT_EQ(ours.findPair(a, b), nullptr);
    btBroadphaseProxy* c = proxies[120 + n % 180].get();
    if (n % 3 == 0 && !bullets.findPair(a, c)) {
      EXPECT_EQ(ours.add_new_pair(a, c) != nullptr, bullets.addOverlappingPair(a, c) != nullptr);
    }
  }
  EXPECT_EQ(ids(ours), ids(bullets));
}

}  // namespace
}  // namespace engine::physics_detail
