#pragma once

// Convex polyhedra held by their faces, each face knowing whether it is the object's surface or
// a cut: what the tool cuts pieces from, and what the pieces are.

#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "tools/make_breakables/geometry.h"

namespace breakables {

// A half-space: the points p with dot(normal, p) <= offset. The normal has unit length.
struct Plane {
  glm::dvec3 normal{0.0, 1.0, 0.0};
  double offset = 0.0;

  double distance(const glm::dvec3& p) const { return glm::dot(normal, p) - offset; }
};

// One face of a convex polyhedron: its corners counter-clockwise seen from outside, the plane it
// lies in, and whether a cut made it (it shows the inside material) or it is the object's own
// surface.
struct Face {
  std::vector<int> corners;
  Plane plane;
  bool cut = false;
};

// A closed convex polyhedron held by its faces, so that the pieces cut from it know which of
// their faces are the object's surface and which are new.
struct Polytope {
  std::vector<glm::dvec3> vertices;
  std::vector<Face> faces;

  double volume() const;
  glm::dvec3 centroid() const;
  void bounds(glm::dvec3& lo, glm::dvec3& hi) const;
  bool contains(const glm::dvec3& p, double margin = 0.0) const;
  // Its triangles, the object's surface first and the cut faces after (Solid::cut_from).
  Solid solid() const;
};

// The region inside every plane, as a polytope whose faces take the planes' cut flags; nothing
// when the planes leave nothing of the box `lo`..`hi` they are applied to, which must hold the
// region.
std::optional<Polytope> polytope_of_planes(const std::vector<Plane>& planes,
                                           const std::vector<bool>& cut, const glm::dvec3& lo,
                                           const glm::dvec3& hi);

// A closed convex triangle mesh as a polytope, every face the object's surface; nothing when
// its planes bound no region.
std::optional<Polytope> polytope_of_solid(const Solid& solid);

// The distinct planes of a closed convex triangle mesh, one for each flat face however many
// triangles it is made of.
std::vector<Plane> face_planes(const Solid& solid);

// The volume that `a` and `b` share, each first grown outward by `grow` along its face normals
// (a collision margin): 0 for two pieces that only touch.
double overlap_volume(const Polytope& a, const Polytope& b, double grow = 0.0);

}  // namespace breakables
