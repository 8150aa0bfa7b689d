#include "engine/physics/bullet_allocator.h"

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace engine::physics_detail {
namespace {

// Blocks are 2^kSmallestClass to 2^kLargestClass bytes, a header included. Larger requests
// (Bullet's contact pools, made once with a world) go to the system whole.
constexpr int kSmallestClass = 5;
constexpr int kLargestClass = 22;
constexpr int kClasses = kLargestClass + 1;
// Keeps the payload on Bullet's 16-byte alignment and says which free list the block goes to.
constexpr size_t kHeader = 16;
// The least a reserve grows by, so that bodies joining one by one take few system blocks.
constexpr size_t kSmallestReserve = size_t(1) << 22;
// Reserves are never given back while the process runs; a long test run makes many worlds, but
// freed blocks are reused, so the count stays small.
constexpr int kMostReserves = 256;

struct FreeBlock {
  FreeBlock* next;
};

struct Reserve {
  char* begin = nullptr;
  char* cut = nullptr;  // blocks are cut from here on
  char* end = nullptr;
};

void* system_alloc_default(size_t size) {
  return std::malloc(size);
}
void system_free_default(void* p) {
  std::free(p);
}

struct Heap {
  btAllocFunc* system_alloc = system_alloc_default;
  btFreeFunc* system_free = system_free_default;
  std::array<FreeBlock*, kClasses> free{};
  std::array<Reserve, kMostReserves> reserves{};
  int reserve_count = 0;
  int open_scopes = 0;
  BulletHeapStats stats;
};

Heap& heap() {
  static Heap h;
  return h;
}

int class_of(size_t bytes) {
  int k = kSmallestClass;
  while ((size_t(1) << k) < bytes) ++k;
  return k;
}

bool in_reserve(const Heap& h, const void* p) {
  const char* c = static_cast<const char*>(p);
  for (int i = 0; i < h.reserve_count; ++i) {
    if (c >= h.reserves[i].begin && c < h.reserves[i].end) return true;
  }
  return false;
}

size_t uncut(const Heap& h) {
  size_t bytes = 0;
  for (int i = 0; i < h.reserve_count; ++i) {
    bytes += static_cast<size_t>(h.reserves[i].end - h.reserves[i].cut);
  }
  return bytes;
}

// A new block of class k from the first reserve with room, or null.
char* cut_block(Heap& h, int k) {
  const size_t size = size_t(1) << k;
  for (int i = 0; i < h.reserve_count; ++i) {
    Reserve& r = h.reserves[i];
    if (static_cast<size_t>(r.end - r.cut) >= size) {
      char* block = r.cut;
      r.cut += size;
      h.stats.unused -= size;
      return block;
    }
  }
  return nullptr;
}

void* allocate(size_t size) {
  Heap& h = heap();
  if (h.open_scopes == 0 || size + kHeader > (size_t(1) << kLargestClass)) {
    if (h.open_scopes > 0) ++h.stats.system_blocks;
    return h.system_alloc(size);
  }
  const int k = class_of(size + kHeader);
  char* block = reinterpret_cast<char*>(h.free[k]);
  if (block) {
    h.free[k] = h.free[k]->next;
  } else {
    block = cut_block(h, k);
    if (!block) {
      // The reserve ran out: served by the system, and counted, so that a benchmark shows it.
      ++h.stats.system_blocks;
      return h.system_alloc(size);
    }
  }
  *reinterpret_cast<int*>(block) = k;
  ++h.stats.requests;
  h.stats.in_use += size_t(1) << k;
  h.stats.peak_in_use = std::max(h.stats.peak_in_use, h.stats.in_use);
  return block + kHeader;
}

void release(void* p) {
  if (!p) return;
  Heap& h = heap();
  // Whoever made the block takes it back, whether a scope is open now or not.
  if (!in_reserve(h, p)) {
    h.system_free(p);
    return;
  }
  char* block = static_cast<char*>(p) - kHeader;
  const int k = *reinterpret_cast<int*>(block);
  auto* f = reinterpret_cast<FreeBlock*>(block);
  f->next = h.free[k];
  h.free[k] = f;
  h.stats.in_use -= size_t(1) << k;
}

}  // namespace

void BulletHeap::install() {
  // Set again with every world: it costs nothing, and a program that set Bullet's allocator
  // itself since (a test) would otherwise have freed our blocks into the system's heap.
  btAlignedAllocSetCustom(allocate, release);
}

void BulletHeap::set_system_allocator(btAllocFunc* alloc, btFreeFunc* free) {
  Heap& h = heap();
  h.system_alloc = alloc ? alloc : system_alloc_default;
  h.system_free = free ? free : system_free_default;
}

void BulletHeap::keep_in_reserve(size_t bytes) {
  Heap& h = heap();
  const size_t have = uncut(h);
  if (have >= bytes || h.reserve_count == kMostReserves) return;
  const size_t size = std::max(bytes - have, kSmallestReserve);
  auto* begin = static_cast<char*>(h.system_alloc(size));
  if (!begin) return;  // the system is out of memory; requests fall through to it as they come
  h.reserves[h.reserve_count++] = {begin, begin, begin + size};
  ++h.stats.system_blocks;
  h.stats.reserved += size;
  h.stats.unused += size;
}

BulletHeapStats BulletHeap::stats() {
  return heap().stats;
}

LayerAllocations::LayerAllocations() {
  ++heap().open_scopes;
}

LayerAllocations::~LayerAllocations() {
  --heap().open_scopes;
}

}  // namespace engine::physics_detail
