#pragma once

// The children of an object, or the roots of a world: objects in the order they came.
//
// Destroying an object takes it out of its siblings. In a long list (the roots of a room of
// debris, thousands of them) taking one out of the middle moves everything behind it, and a
// frame that destroys hundreds of pieces moved the list hundreds of times. Here a destroyed
// object leaves a hole, and the next read of the list closes every hole in one pass; so a
// frame's worth of destruction costs one pass, and a reader never sees a hole.

#include <cstddef>
#include <vector>

namespace engine {

class Object;

class SiblingList {
 public:
  // In order, without holes. Reading closes the holes, so it is not free after a removal.
  const std::vector<Object*>& items() const {
    if (holes_ != 0) close_holes();
    return items_;
  }
  auto begin() const { return items().begin(); }
  auto end() const { return items().end(); }
  size_t size() const { return items_.size() - holes_; }
  bool empty() const { return size() == 0; }
  // The i-th, or null past the end.
  Object* at(size_t i) const { return i < size() ? items()[i] : nullptr; }

  void push_back(Object& o);
  // Takes `o` out at once, the rest moved up: for an object that moves to another parent, which
  // may happen while someone walks the list.
  void erase(Object& o);
  // Takes `o` out, leaving a hole: for an object being destroyed.
  void remove(Object& o);
  void clear();

  void reserve(size_t n) { items_.reserve(n); }
  size_t capacity() const { return items_.capacity(); }

 private:
  void close_holes() const;

  // The list is logically constant while holes close: they were never part of what it holds.
  mutable std::vector<Object*> items_;
  mutable size_t holes_ = 0;
};

}  // namespace engine
