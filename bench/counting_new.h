#pragma once

// Counts every heap allocation made through operator new in a benchmark binary, so that a
// benchmark can report the allocations of the frames it times. Include it in exactly one file
// of a binary: it replaces the global operator new and delete.
//
// To find where counted allocations come from, a benchmark turns tracing on around the frames
// it counts (counting_new::Trace): each allocation then prints its size and a backtrace to
// stderr (build with -fno-omit-frame-pointer -rdynamic for readable frames).

#include <execinfo.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

inline std::atomic<uint64_t> g_new_calls{0};

namespace counting_new {

inline bool g_tracing = false;

// Prints what allocated, with tracing off meanwhile: backtrace itself may allocate.
inline void trace(const char* what, std::size_t size) {
  if (!g_tracing) return;
  g_tracing = false;
  void* frames[24];
  const int n = backtrace(frames, 24);
  std::fprintf(stderr, "--- %s of %zu bytes\n", what, size);
  backtrace_symbols_fd(frames, n, 2);
  g_tracing = true;
}

// Traces allocations while it lives, when `on`.
class Trace {
 public:
  explicit Trace(bool on) : was_(g_tracing) { g_tracing = on; }
  ~Trace() { g_tracing = was_; }
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

 private:
  bool was_;
};

inline void* counted(std::size_t size) {
  g_new_calls.fetch_add(1, std::memory_order_relaxed);
  trace("operator new", size);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

inline void* counted_aligned(std::size_t size, std::align_val_t align) {
  g_new_calls.fetch_add(1, std::memory_order_relaxed);
  trace("aligned operator new", size);
  const auto a = static_cast<std::size_t>(align);
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}

}  // namespace counting_new

void* operator new(std::size_t size) {
  return counting_new::counted(size);
}
void* operator new[](std::size_t size) {
  return counting_new::counted(size);
}
void* operator new(std::size_t n, std::align_val_t a) {
  return counting_new::counted_aligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a) {
  return counting_new::counted_aligned(n, a);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
