#pragma once

// The memory Bullet works in for the layer's worlds, taken from the system while content loads
// so that breaking and settling never reach it.
//
// Bullet allocates as it goes: its arrays (islands, solver rows, manifolds, tree stacks) double
// each time they reach a new high-water mark, and its broadphase frees and makes a tree node
// every time a body comes to rest or moves again. A break reaches new marks and moves thousands
// of bodies. Here every request Bullet makes inside the layer goes to blocks of a power-of-two
// size: a freed block waits on its size's free list for the next request of that size, and a
// new block is cut from a reserve that the physics world tops up as bodies join it (at load,
// since pooled pieces are built with their props), in proportion to their number.
//
// Only requests made while a layer world is at work (LayerAllocations below, opened by the
// physics world around everything it asks of Bullet) are served here; any other Bullet code in
// the process (a raw Bullet world beside the layer) keeps the allocator that was set before,
// and every block goes back to the allocator it came from. A program that gives Bullet an
// allocator of its own hands it to BulletHeap::set_system_allocator, before Bullet allocates
// anything, rather than to Bullet: the heap takes its reserves from it and passes it every
// request it does not serve. One game thread.

#include <LinearMath/btAlignedAllocator.h>

#include <cstddef>
#include <cstdint>

namespace engine::physics_detail {

struct BulletHeapStats {
  uint64_t requests = 0;       // served from the heap
  uint64_t system_blocks = 0;  // reserves, and requests inside the layer the heap could not
                               // serve (oversized, or the reserve ran out), from the system
  size_t reserved = 0;         // bytes taken from the system for the reserve, ever
  size_t unused = 0;           // of them, not yet cut into blocks
  size_t in_use = 0;           // bytes in blocks handed to Bullet now
  size_t peak_in_use = 0;
};

// What the physics world keeps in reserve for each body that may be in it at once.
inline constexpr size_t kBulletBytesPerBody = 4096;

class BulletHeap {
 public:
  // Installs the heap as Bullet's allocator (each physics world does, as it is made).
  static void install();
  // Where the heap takes its reserves from and sends what it does not serve; malloc and free
  // unless set (null for either sets them back).
  static void set_system_allocator(btAllocFunc* alloc, btFreeFunc* free);
  // Makes sure at least `bytes` of reserve are left uncut, taking more from the system if not.
  static void keep_in_reserve(size_t bytes);
  static BulletHeapStats stats();
};

// While one is open (they nest), Bullet's requests are served by the heap.
class LayerAllocations {
 public:
  LayerAllocations();
  ~LayerAllocations();
  LayerAllocations(const LayerAllocations&) = delete;
  LayerAllocations& operator=(const LayerAllocations&) = delete;
};

}  // namespace engine::physics_detail
