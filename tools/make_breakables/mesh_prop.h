#pragma once

// The prop that --mesh asks for, as a family the content writer writes.

#include <string>

#include "tools/make_breakables/command_line.h"
#include "tools/make_breakables/families.h"

namespace breakables {

// The prop that --mesh asks for: the mesh read and checked, its materials found in the content
// folder's materials.json, its pieces cut. It uses the base classes (PhysicsController,
// PhysicsController_DL0, ...), carries no cargo, and takes the barrel's break strengths and wood
// sounds. False with a one-line message on a fault.
bool mesh_family(const Options& options, Family& out, std::string& error);

}  // namespace breakables
