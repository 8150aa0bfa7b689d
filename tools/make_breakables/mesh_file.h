#pragma once

// Reading a mesh file and checking it into the convex parts the tool can cut.

#include <filesystem>
#include <string>
#include <vector>

#include "tools/make_breakables/geometry.h"
#include "tools/make_breakables/polytope.h"

namespace breakables {

// The most triangles a mesh file may have: every part is checked against each of its face
// planes, which grows with the square of the count.
inline constexpr size_t kMaxMeshTriangles = 50000;

// Reads a mesh file (any format the importer knows: OBJ, glTF, PLY, ...) in its own frame,
// metres with y up, as the convex parts the tool can cut. The file's triangles fall into parts
// by shared edges; every part must be a closed surface, wound one way, and convex, and no two
// parts may overlap. False with a one-line message that names the file and, where it is about a
// part, which part and why.
bool read_convex_parts(const std::filesystem::path& file, std::vector<Polytope>& parts,
                       std::string& error);

// The same check on triangles already in memory; `where` starts each message.
bool convex_parts_of(const Solid& triangles, const std::string& where, std::vector<Polytope>& parts,
                     std::string& error);

}  // namespace breakables
