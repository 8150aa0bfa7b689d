#pragma once

// The tool's one door to voro++'s cells: a cell cut down plane by plane, and a computed cell
// turned into a clean polytope.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "tools/make_breakables/polytope.h"

namespace voro {
class voronoicell_neighbor;
}

namespace breakables {

// What a face of a cell is: the plane it lies in and whether it is a cut.
struct FaceSource {
  Plane plane;
  bool cut = false;
};

// Tells, from the number voro++ gave a face (a wall's or a neighbouring seed's), what the face
// is; nothing for a face the cell should not have (the bounding box's).
using FaceSourceOf = std::function<std::optional<FaceSource>(int id)>;

// A voro++ cell as a polytope: the vertices welded where voro++ left them a hair apart, corners
// that lie on the line of their neighbours dropped (they only make slivers of triangles), every
// face wound outward. Nothing when a face has no source.
std::optional<Polytope> polytope_of_cell(voro::voronoicell_neighbor& cell, const glm::dvec3& origin,
                                         const FaceSourceOf& source_of);

// One convex cell cut down plane by plane: a box to start, each cut numbered so that the faces
// it makes can be told apart.
class VoroCell {
 public:
  VoroCell(const glm::dvec3& lo, const glm::dvec3& hi);
  ~VoroCell();
  VoroCell(const VoroCell&) = delete;
  VoroCell& operator=(const VoroCell&) = delete;

  // Keeps the part inside `plane`; false when nothing is left.
  bool cut(const Plane& plane, int id);
  double volume() const;
  // The faces made by cut k take sources[k]; nothing when a face of the box is left.
  std::optional<Polytope> polytope(const std::vector<FaceSource>& sources);

 private:
  std::unique_ptr<voro::voronoicell_neighbor> cell_;
  glm::dvec3 origin_;
};

}  // namespace breakables
