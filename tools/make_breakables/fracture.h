#pragma once

// The tree of pieces a prop breaks into: each piece's placement, meshes and mass, cut level by
// level from its parent.

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "tools/make_breakables/geometry.h"
#include "tools/make_breakables/polytope.h"
#include "tools/make_breakables/voronoi.h"

namespace breakables {

// Where a piece stands: scaled, then moved. Pieces are cut where they lie, so none is turned.
struct Placement {
  glm::dvec3 position{0.0};
  glm::dvec3 scale{1.0};
};

// `child` seen from `parent`, both given in the same frame.
Placement relative(const Placement& parent, const Placement& child);

enum class PieceShape {
  Mesh,  // a generated convex mesh, which is also its collider
  Box,   // an axis-aligned box: the unit box scaled by the object, with a unit box collider, so
         // that a shrunk collider grows back to exactly its size
};

// One piece of a prop at some destruction level, with the pieces it breaks into.
struct Piece {
  int level = 0;
  Placement placement;  // in the prop's frame; a mesh piece stands at its centre of mass
  PieceShape shape = PieceShape::Mesh;
  // What is drawn, in the piece's own frame (for a box, the unit box's frame): the object's
  // surface first, then the faces its cuts made.
  Solid mesh;
  // The convex parts the piece collides as, in its own frame, when it has more than one (only a
  // whole object can: each of its separate parts is a hull of its own).
  std::vector<Solid> hulls;
  // Where the piece is, in the prop's frame: one convex part, or the whole object's parts.
  std::vector<Polytope> parts;
  double mass = 0.0;
  std::vector<Piece> children;
};

// A piece of `level` that fills `parts` (given in the prop's frame) and weighs `mass`.
Piece make_piece(int level, std::vector<Polytope> parts, double mass);

// Cuts `piece` into cells[piece.level] pieces of equal mass, each of those into
// cells[piece.level + 1], and so on down the list. The cells are compact Voronoi cells of even
// volume (fracture_cells). A piece of several parts shares its cells out among them by volume,
// at least one each, and cuts each part on its own, so that no piece spans two parts. When
// `first_seeds` is given the first cut uses exactly those seeds (the cube's grid of eight). False
// with a message when a cut cannot be made.
bool break_down(Piece& piece, const std::vector<int>& cells, Random& random, std::string& error,
                const std::vector<glm::dvec3>* first_seeds = nullptr);

// Counts the pieces of each level below and including `p`.
void count_levels(const Piece& p, int counts[4]);

}  // namespace breakables
