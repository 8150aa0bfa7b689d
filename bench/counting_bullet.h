#pragma once

// Counts Bullet's own heap allocations (it allocates through its hook, not operator new) in a
// benchmark binary: the requests Bullet makes, and those of them that reached the system's
// allocator (under the layer's own heap for Bullet, engine/physics/bullet_allocator.h). Include it
// in exactly one file of a binary (it brings counting_new.h with it).

#include <LinearMath/btAlignedAllocator.h>

#include "bench/counting_new.h"
#include "engine/physics/bullet_allocator.h"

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

// Under the layer's heap, so that what the layer's worlds ask of it is told apart from what
// reaches the system (raw Bullet's requests all do).
inline const bool hooked = [] {
  engine::physics_detail::BulletHeap::set_system_allocator(allocate, release);
  btAlignedAllocSetCustom(allocate, release);
  return true;
}();

}  // namespace counting_bullet

// Every request Bullet made: served by the layer's heap, or by the system.
inline uint64_t bullet_requests_now() {
  return engine::physics_detail::BulletHeap::stats().requests +
         g_bullet_allocations.load(std::memory_order_relaxed);
}
// Those that reached the system's allocator (the heap's reserves included).
inline uint64_t bullet_system_allocations_now() {
  return g_bullet_allocations.load(std::memory_order_relaxed);
}
