#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "tools/make_breakables/geometry.h"

namespace breakables {

// Where a piece stands: turned about +y by `yaw` degrees, then scaled, then moved.
struct Placement {
  glm::dvec3 position{0.0};
  double yaw = 0.0;
  glm::dvec3 scale{1.0};
};

// `child` seen from `parent`, both given in the same frame. Holds for the placements used here:
// turns about +y only, and a parent scale that is the same on every axis.
Placement relative(const Placement& parent, const Placement& child);

enum class PieceShape {
  Mesh,  // a generated convex mesh, which is also its collider
  Box,   // the unit box scaled by the object, with a unit box collider: a shrunk collider grows
         // back to exactly its size
};

// One piece of a prop at some destruction level, with the pieces it breaks into.
struct Piece {
  int level = 0;
  Placement placement;  // in the prop's frame
  PieceShape shape = PieceShape::Mesh;
  Solid mesh;   // Mesh pieces: in the piece's own frame, centred on its centre of mass
  Solid solid;  // where the piece is, in the prop's frame
  double mass = 0.0;
  std::vector<Piece> children;
};

// What a family's cargo kind looks like.
struct CargoKind {
  std::string file;  // under the family's folder, without ".json"
  std::string name;
  bool box = false;   // a box collider that grows back; otherwise a sphere collider
  double size = 0.2;  // edge or diameter, metres
  double mass = 1.0;
  std::string material;
};

// A family of pre-fractured props: the whole object and everything it breaks into, and the
// settings of its controller.
struct Family {
  std::string folder;        // "barrel": templates/destruction/barrel.json and barrel/
  std::string class_prefix;  // "Barrel": Barrel_Controller, Barrel_DL0, ...
  int deepest_level = 3;     // the cube stops at 1
  bool cargo = false;
  Piece whole;
  std::string outside_material;
  std::string inside_material;
  int break_strength[3] = {150, 250, 500};  // DL1, DL2, DL3
  bool shrink_colliders = false;
  bool player_can_break = false;
  std::vector<std::string> break_sounds;
  std::vector<CargoKind> cargo_kinds;
};

// The barrel, the cube and the egg. A barrel and an egg break into 8 large pieces, each into 4
// smaller ones, each of those into 3 bits of debris (1 + 8 + 32 + 96 pieces); a cube into 8.
// The pieces of a level are of equal volume, as each gets an equal share of its parent's mass.
std::vector<Family> make_families();

// Counts the pieces of each level below and including `p`.
void count_levels(const Piece& p, int counts[4]);

}  // namespace breakables
