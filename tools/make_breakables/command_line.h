#pragma once

// make_breakables' command line: what it asks for, the refusals, and --help.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace breakables {

// What make_breakables was asked to do.
struct Options {
  bool help = false;
  std::filesystem::path content;  // the content folder written into
  // With a mesh: one prop cut from it. Without: the barrel, the cube and the egg.
  std::optional<std::filesystem::path> mesh;
  std::string name;
  uint32_t seed = 0;
  std::vector<int> cells = {8, 4, 3};  // pieces each piece of a level breaks into, level 1 first
  std::optional<double> mass;          // kilograms; by default from the mesh's volume
  std::string outside_material = "destruction_barrel_wood";
  std::string inside_material = "destruction_barrel_split";
  // A structure: bonds between the large pieces and anchors on the ground (y = 0) and on the
  // static objects of these mesh files.
  bool structure = false;
  std::vector<std::filesystem::path> anchor_to;
};

// Without a mass, a prop weighs this much for each cubic metre of its mesh (solid wood).
inline constexpr double kDefaultDensity = 500.0;
// The most cells a piece may break into, and the most pieces a prop may have in all: each is an
// object that every instance of the prop makes when its scene loads.
inline constexpr int kMaxCells = 64;
// A structure's large pieces stand whole from the start, so it may have more of them: a wall of
// many stones.
inline constexpr int kMaxStructureCells = 256;
inline constexpr int kMaxPieces = 4096;

// Reads the arguments after the program's name. False with a one-line message on a fault.
bool parse_options(const std::vector<std::string>& args,
                   const std::filesystem::path& default_content, Options& out, std::string& error);

// What --help prints.
std::string usage_text();

}  // namespace breakables
