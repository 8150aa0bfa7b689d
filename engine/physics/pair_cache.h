#pragma once

// The broadphase's table of pairs: Bullet's hashed table, with one more way to empty it.
//
// Bullet removes pairs one at a time, each looked up through the hash table and the pair that
// fills its place looked up again: a few reads at random places in a table of thousands of
// pairs for every pair removed. When a frame sets aside hundreds of broken pieces, their pairs
// are thousands, and those reads came to a tenth of the memory the busiest frame of a break
// waited on. remove_pairs removes every pair a test picks in one walk of the table and builds
// the hash anew once, leaving the pairs in the very order Bullet's removal would have.

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

namespace engine::physics_detail {

class LayerPairCache final : public btHashedOverlappingPairCache {
 public:
  // Every pair for which `doomed` returns true (it sees each pair once, and may clean a pair it
  // keeps), removed as removeOverlappingPair removes one: its algorithm freed, the ghost pair
  // watcher told, the last pair moved into its place.
  void remove_pairs(btOverlapCallback& doomed, btDispatcher* dispatcher);

 private:
  void rebuild_hash();
};

}  // namespace engine::physics_detail
