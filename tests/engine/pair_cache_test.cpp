// Removing many pairs in one walk must leave the pair table as Bullet's own removal leaves it,
// pair for pair and in the same order (the order pairs are stepped in), with a hash through
// which Bullet goes on finding, adding and removing pairs.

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
    return nullptr;
  }
  void* removeOverlappingPair(btBroadphaseProxy*, btBroadphaseProxy*, btDispatcher*) override {
    ++removed;
    return nullptr;
  }
  void removeOverlappingPairsContainingProxy(btBroadphaseProxy*, btDispatcher*) override {}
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

}  // namespace
}  // namespace engine::physics_detail
