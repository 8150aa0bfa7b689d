#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/handle.h"

namespace destruction {

// The one pool type of the destructible-object system: a last-in-first-out stack of objects or
// components made ahead of time. The owner deactivates what it pushes and activates what it
// pops; the pool only keeps the order. Entries are handles, so an object that the scene tore
// down under the pool is skipped instead of handed out.
template <class T>
class Pool {
 public:
  // Room for `count` entries, so that pushing back what was popped never allocates in play.
  void reserve(size_t count) { items_.reserve(count); }
  void push(T& item) { items_.emplace_back(&item); }
  // The most recently pushed entry that still exists, or null when none is left.
  T* pop() {
    while (!items_.empty()) {
      T* top = items_.back().get();
      items_.pop_back();
      if (top) return top;
    }
    return nullptr;
  }
  // What pop would hand out next, left in the pool.
  T* top() const {
    for (size_t i = items_.size(); i-- > 0;) {
      if (T* item = items_[i].get()) return item;
    }
    return nullptr;
  }
  // Entries still to hand out (an entry whose object has gone counts until a pop skips it).
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  void clear() { items_.clear(); }

 private:
  std::vector<engine::Handle<T>> items_;
};

}  // namespace destruction
