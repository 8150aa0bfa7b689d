// The walk of a broadphase tree for the leaves that overlap a box: the same leaves, in the same
// order, as Bullet's own walk, on trees built and thinned the way a broadphase builds them.

#include "engine/physics/tree_query.h"

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace engine::physics_detail {
namespace {

std::vector<int> bullets_walk(const btDbvt& tree, const btDbvtVolume& box) {
  struct Collect : btDbvt::ICollide {
    std::vector<int> found;
    void Process(const btDbvtNode* leaf) override { found.push_back(leaf->dataAsInt); }
  } collect;
  btNodeStack stack;
  if (tree.m_root) tree.collideTVNoStackAlloc(tree.m_root, box, stack, collect);
  return collect.found;
}

std::vector<int> our_walk(const btDbvt& tree, const btDbvtVolume& box, btNodeStack& stack) {
  std::vector<int> found;
  for_each_leaf_overlapping(tree.m_root, box, stack,
                            [&](const btDbvtNode* leaf) { found.push_back(leaf->dataAsInt); });
  return found;
}

btDbvtVolume cube(const btVector3& centre, float half) {
  return btDbvtVolume::FromCR(centre, half);
}

TEST(TreeQueryTest, FindsWhatBulletsWalkFindsInItsOrder) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> at(-5.0f, 5.0f);
  std::uniform_real_distribution<float> size(0.05f, 0.6f);
  btDbvt tree;
  std::vector<btDbvtNode*> leaves;
  for (int i = 0; i < 3000; ++i) {
    leaves.push_back(tree.insert(cube(btVector3(at(random), at(random), at(random)), size(random)),
                                 reinterpret_cast<void*>(static_cast<intptr_t>(i))));
  }
  // Thinned and moved as a broadphase does while bodies come, go and move.
  for (int i = 0; i < 3000; i += 3) {
    tree.remove(leaves[i]);
    leaves[i] = nullptr;
  }
  for (int i = 1; i < 3000; i += 7) {
    if (!leaves[i]) continue;
    btDbvtVolume moved = cube(btVector3(at(random), at(random), at(random)), size(random));
    tree.update(leaves[i], moved);
  }
  tree.optimizeIncremental(50);

  btNodeStack stack;
  int found = 0;
  for (int q = 0; q < 300; ++q) {
    const btDbvtVolume box = cube(btVector3(at(random), at(random), at(random)), 3 * size(random));
    const std::vector<int> theirs = bullets_walk(tree, box);
    EXPECT_EQ(our_walk(tree, box, stack), theirs) << "query " << q;
    found += static_cast<int>(theirs.size());
  }
  EXPECT_GT(found, 3000) << "the queries should find plenty";

  // Boxes that touch only at a face count, as for Bullet; one that is not a number finds nothing.
  const btDbvtVolume face = btDbvtVolume::FromMM(btVector3(5.6f, -9, -9), btVector3(9, 9, 9));
  EXPECT_EQ(our_walk(tree, face, stack), bullets_walk(tree, face));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const btDbvtVolume bad = btDbvtVolume::FromMM(btVector3(nan, -9, -9), btVector3(9, 9, 9));
  EXPECT_TRUE(our_walk(tree, bad, stack).empty());
  EXPECT_TRUE(bullets_walk(tree, bad).empty());
  tree.clear();
}

TEST(TreeQueryTest, AnEmptyTreeFindsNothingAndADeepOneGrowsTheRoomItWalksIn) {
  btNodeStack stack;
  btDbvt empty;
  int visits = 0;
  for_each_leaf_overlapping(empty.m_root, cube(btVector3(0, 0, 0), 1.0f), stack,
                            [&](const btDbvtNode*) { ++visits; });
  EXPECT_EQ(visits, 0);

  // Nested boxes inserted largest first make a tree far deeper than the walk's first room.
  btDbvt deep;
  for (int i = 0; i < 400; ++i) {
    deep.insert(cube(btVector3(0, 0, 0), 1000.0f / static_cast<float>(i + 1)),
                reinterpret_cast<void*>(static_cast<intptr_t>(i)));
  }
  ASSERT_GT(deep.maxdepth(deep.m_root), 100);
  const btDbvtVolume all = cube(btVector3(0, 0, 0), 1.0f);
  const std::vector<int> theirs = bullets_walk(deep, all);
  EXPECT_EQ(theirs.size(), 400u);
  EXPECT_EQ(our_walk(deep, all, stack), theirs);
  deep.clear();
}

}  // namespace
}  // namespace engine::physics_detail
