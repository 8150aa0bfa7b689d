#pragma once

#include <string>

namespace engine {

class Registry;

// The component reference that authors read (docs/components.md is this text): every registered
// type with its fields (what each holds, its default, its range) and its operations, printed
// from the same tables the content loader, bindings and scripts use, so it cannot drift from
// what they accept. `made_by` is the command that writes the file, named on its first line.
std::string component_reference(const Registry& registry, const std::string& made_by);

}  // namespace engine
