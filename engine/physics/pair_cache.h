#pragma once

// The broadphase's table of pairs: Bullet's hashed table, with one more way to empty it.
//
// Bullet removes pairs one at a time, each looked up through the hash table and the pair that
// fills its place looked up again: a few reads at random places in a table of thousands of
// pairs for every pair removed. When a frame sets aside hundreds of broken pieces, their pairs
// are thousands, and those reads came to a tenth of the memory the busiest frame of a break
// waited on. remove_pairs removes every pair a test picks in one walk of the table and builds
// the hash anew once, leaving the pairs in the very order Bullet's removal would have.
//
// Adding a pair, Bullet first looks for it, and each pair on the way is compared by its
// proxies' ids: a read of two proxies anywhere in memory for every pair in the slot. When a
// frame brings back hundreds of pieces, the caller knows that none of their pairs is in the
// table yet; add_new_pair adds such a pair without the search.

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

namespace engine::physics_detail {

class LayerPairCache final : public btHashedOverlappingPairCache {
 public:
  // Every pair for which `doomed` returns true (it sees each pair once, and may clean a pair it
  // keeps), removed as removeOverlappingPair removes one: its algorithm freed, the ghost pair
  // watcher told, the last pair moved into its place.
  void remove_pairs(btOverlapCallback& doomed, btDispatcher* dispatcher);

  // What addOverlappingPair does for a pair that is not in the table: the filter asked, the
  // ghost pair watcher told, the pair added at the end, the same slot of the hash as Bullet's
  // would take it. Null when the filter keeps the two apart. Adding a pair that is already
  // there makes it twice, which Bullet's own table never holds.
  btBroadphasePair* add_new_pair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1);

 private:
  // The first `pairs` of the pair array hashed anew into slots for as many pairs as it has room.
  void rebuild_hash(int pairs);
};

}  // namespace engine::physics_detail
