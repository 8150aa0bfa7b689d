#pragma once

// The leaves of one of Bullet's broadphase trees whose bounds overlap a box, found the way
// Bullet's own walk (btDbvt::collideTV) finds them and in the same order, at about half its
// cost: a break brings back and takes out thousands of bodies in one frame, and each asks
// for what it touches.
//
// The order matters to whoever adds pairs from the walk: Bullet steps its pairs in the order
// they were added, so another order would give other contacts their turn first and, over a
// heap of pieces, other placements.

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <xmmintrin.h>

#include <algorithm>

namespace engine::physics_detail {

// Whether a node's bounds overlap [lo, hi] in x, y and z: what Bullet's Intersect answers,
// a bound that is not a number included (it overlaps nothing).
inline bool bounds_overlap(const btDbvtVolume& node, __m128 lo, __m128 hi) {
  const __m128 below = _mm_cmple_ps(_mm_loadu_ps(&node.Mins().x()), hi);
  const __m128 above = _mm_cmpge_ps(_mm_loadu_ps(&node.Maxs().x()), lo);
  return (_mm_movemask_ps(_mm_and_ps(below, above)) & 7) == 7;
}

// Calls visit(leaf) for every leaf under `root` that overlaps `volume`. `stack` is room the
// walk reuses; it grows only for a tree deeper than any walked with it before.
template <class Visit>
void for_each_leaf_overlapping(const btDbvtNode* root, const btDbvtVolume& volume,
                               btNodeStack& stack, Visit&& visit) {
  if (!root) return;
  const __m128 lo = _mm_loadu_ps(&volume.Mins().x());
  const __m128 hi = _mm_loadu_ps(&volume.Maxs().x());
  if (stack.size() < 64) stack.resize(std::max(64, stack.capacity()));
  const btDbvtNode** top = &stack[0];
  int room = stack.size();
  int n = 0;
  top[n++] = root;
  do {
    const btDbvtNode* node = top[--n];
    if (!bounds_overlap(node->volume, lo, hi)) continue;
    if (node->isinternal()) {
      if (n + 2 > room) {
        stack.resize(2 * room);
        top = &stack[0];
        room = stack.size();
      }
      // Bullet's walk pushes both children and takes the second one first.
      top[n++] = node->childs[0];
      top[n++] = node->childs[1];
    } else {
      visit(node);
    }
  } while (n > 0);
}

}  // namespace engine::physics_detail
