#pragma once

// Counts Bullet's own heap allocations (it allocates through its hook, not operator new) in a
// benchmark binary: the requests Bullet makes, and those of them that reached the system's
// allocator. Include it in exactly one file of a binary (it brings counting_new.h with it).

#include <LinearMath/btAlignedAllocator.h>

#include "bench/counting_new.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

inline std::atomic<uint64_t> g_bullet_allocations{0};

namespace counting_bullet {

inline void* allocate(size_t size) {
  g_bullet_allocations.fetch_add(1, std::memory_order_relaxed);
  counting_new::trace("Bullet allocation", size);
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

inline uint64_t bullet_requests_now() {
  return g_bullet_allocations.load(std::memory_order_relaxed);
}
// Every request goes straight to malloc.
inline uint64_t bullet_system_allocations_now() {
  return bullet_requests_now();
}
