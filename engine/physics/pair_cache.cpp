#include "engine/physics/pair_cache.h"

namespace engine::physics_detail {

namespace {

// Bullet's hash of a pair (btHashedOverlappingPairCache::getHash, which it keeps private): the
// lookups Bullet makes after a rebuild must land where this put the pairs.
unsigned int pair_hash(unsigned int id0, unsigned int id1) {
  unsigned int key = id0 | (id1 << 16);
  key += ~(key << 15);
  key ^= (key >> 10);
  key += (key << 3);
  key ^= (key >> 6);
  key += ~(key << 11);
  key ^= (key >> 16);
  return key;
}

}  // namespace

void LayerPairCache::remove_pairs(btOverlapCallback& doomed, btDispatcher* dispatcher) {
  btBroadphasePairArray& pairs = getOverlappingPairArray();
  bool removed = false;
  for (int i = 0; i < pairs.size();) {
    btBroadphasePair& pair = pairs[i];
    if (!doomed.processOverlap(pair)) {
      ++i;
      continue;
    }
    btBroadphaseProxy* proxy0 = pair.m_pProxy0;
    btBroadphaseProxy* proxy1 = pair.m_pProxy1;
    cleanOverlappingPair(pair, dispatcher);
    if (m_ghostPairCallback) m_ghostPairCallback->removeOverlappingPair(proxy0, proxy1, dispatcher);
    const int last = pairs.size() - 1;
    if (i != last) pairs[i] = pairs[last];
    pairs.pop_back();
    removed = true;
  }
  if (removed) rebuild_hash();
}

void LayerPairCache::rebuild_hash() {
  // As Bullet sizes it: the hash has as many slots as the pair array has room, a power of two.
  btBroadphasePairArray& pairs = getOverlappingPairArray();
  const int slots = pairs.capacity();
  m_hashTable.resize(slots);
  m_next.resize(slots);
  for (int i = 0; i < slots; ++i) m_hashTable[i] = BT_NULL_PAIR;
  for (int i = 0; i < pairs.size(); ++i) {
    const btBroadphasePair& pair = pairs[i];
    const int slot =
        static_cast<int>(pair_hash(static_cast<unsigned int>(pair.m_pProxy0->getUid()),
                                   static_cast<unsigned int>(pair.m_pProxy1->getUid())) &
                         static_cast<unsigned int>(slots - 1));
    m_next[i] = m_hashTable[slot];
    m_hashTable[slot] = i;
  }
}

}  // namespace engine::physics_detail
