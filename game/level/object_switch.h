#pragma once

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace game {

// Scene references are content and may be missing from a broken scene; switching one that is
// not there does nothing rather than crash (the component names what is missing once, at start).
inline void activate(const engine::Handle<engine::Object>& object, bool active) {
  if (engine::Object* o = object.get()) o->set_active(active);
}

template <class C>
void enable(const engine::Handle<C>& component, bool enabled) {
  if (C* c = component.get()) c->set_enabled(enabled);
}

}  // namespace game
