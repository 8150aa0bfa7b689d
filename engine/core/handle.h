#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

namespace engine {

class Object;
class Component;

// Slots for everything a handle can name. A slot's generation moves on when its occupant is
// destroyed, so an old handle stops resolving instead of dangling. One table for objects and
// one for components, shared by every world in the process (the engine runs one game thread).
class SlotTable {
 public:
  struct Id {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 never names a live slot
  };
  Id acquire(void* occupant);
  void release(Id id);
  void* resolve(Id id) const {
    if (id.index >= slots_.size()) return nullptr;
    const Slot& s = slots_[id.index];
    return s.generation == id.generation ? s.occupant : nullptr;
  }

  static SlotTable& objects();
  static SlotTable& components();

 private:
  struct Slot {
    void* occupant = nullptr;
    uint32_t generation = 1;
  };
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
};

// A generational reference to an object or a component. Reads as null once the destruction of
// what it names has taken effect.
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* p) {
    if (p) id_ = p->slot_id();
  }
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
  Handle(const Handle<U>& other) : id_(other.id()) {}

  T* get() const {
    if constexpr (std::is_base_of_v<Component, T>) {
      return static_cast<T*>(static_cast<Component*>(SlotTable::components().resolve(id_)));
    } else {
      return static_cast<T*>(SlotTable::objects().resolve(id_));
    }
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Handle& o) const {
    return id_.index == o.id_.index && id_.generation == o.id_.generation;
  }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }

  SlotTable::Id id() const { return id_; }
  static Handle from_id(SlotTable::Id id) {
    Handle h;
    h.id_ = id;
    return h;
  }

 private:
  SlotTable::Id id_{};
};

}  // namespace engine
