#pragma once

#include <string_view>

#include "engine/core/registry.h"

namespace engine {

class Component;
class World;

// Calls the operation a binding names: the component of the binding's registered type on its
// target object, with the binding's argument converted to what the operation takes (a whole
// Float for an int, an Int for a float, 0 or 1 for a bool). True when the call was made.
//
// A binding that cannot be called (no target, an unknown type, the type not on the target, an
// unknown operation, an argument that does not fit) writes one log line naming what is missing
// and returns false. `caller` and `list` (e.g. a Button and "on_click") only make that line say
// where the binding came from.
bool call_binding(World& world, const Binding& binding, const Component* caller = nullptr,
                  std::string_view list = {});

}  // namespace engine
