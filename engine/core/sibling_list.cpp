#include "engine/core/sibling_list.h"

#include <cassert>

#include "engine/core/object.h"

namespace engine {

void SiblingList::push_back(Object& o) {
  // A full list with holes closes them rather than grow: room made at load stays enough.
  if (holes_ != 0 && items_.size() == items_.capacity()) close_holes();
  o.sibling_index_ = items_.size();
  items_.push_back(&o);
}

void SiblingList::erase(Object& o) {
  const size_t at = o.sibling_index_;
  assert(at < items_.size() && items_[at] == &o);
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(at));
  for (size_t i = at; i < items_.size(); ++i) {
    if (Object* x = items_[i]) x->sibling_index_ = i;
  }
}

void SiblingList::remove(Object& o) {
  const size_t at = o.sibling_index_;
  assert(at < items_.size() && items_[at] == &o);
  items_[at] = nullptr;
  ++holes_;
  // A list nobody reads closes its holes once they are half of it, so that it never holds more
  // holes than objects.
  if (2 * holes_ > items_.size()) close_holes();
}

void SiblingList::clear() {
  items_.clear();
  holes_ = 0;
}

void SiblingList::close_holes() const {
  size_t kept = 0;
  for (Object* x : items_) {
    if (!x) continue;
    x->sibling_index_ = kept;
    items_[kept++] = x;
  }
  items_.resize(kept);
  holes_ = 0;
}

}  // namespace engine
