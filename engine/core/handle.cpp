#include "engine/core/handle.h"

namespace engine {

SlotTable::Id SlotTable::acquire(void* occupant) {
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.push_back({});
    // Every slot may be freed at once (a break destroys hundreds of pieces in a frame): room for
    // all of them on the free list is made with the slots, which are made at load.
    if (free_.capacity() < slots_.capacity()) free_.reserve(slots_.capacity());
  }
  slots_[index].occupant = occupant;
  return {index, slots_[index].generation};
}

void SlotTable::release(Id id) {
  if (id.index >= slots_.size() || slots_[id.index].generation != id.generation) return;
  Slot& s = slots_[id.index];
  s.occupant = nullptr;
  // Skip 0 on wrap-around: generation 0 is what a default handle carries.
  if (++s.generation == 0) s.generation = 1;
  free_.push_back(id.index);
}

SlotTable& SlotTable::objects() {
  static SlotTable t;
  return t;
}

SlotTable& SlotTable::components() {
  static SlotTable t;
  return t;
}

}  // namespace engine
