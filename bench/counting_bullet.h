#pragma once

// Counts Bullet's own heap allocations (it allocates through its hook, not operator new) in a
// benchmark binary. Include it in exactly one file of a binary.

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

inline std::atomic<uint64_t> g_bullet_allocations{0};

namespace counting_bullet {

inline void* allocate(size_t size) {
  g_bullet_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size);
}
inline void release(void* p) {
  std::free(p);
}

inline const bool hooked = [] {
  btAlignedAllocSetCustom(allocate, release);
  return true;
}();

}  // namespace counting_bullet
