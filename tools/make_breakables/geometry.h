#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <glm/glm.hpp>

namespace breakables {

// A closed convex polyhedron: triangles wound counter-clockwise seen from outside. Every piece
// of a pre-fractured prop is one, because a moving body collides as the convex hull of its
// mesh: a piece that was not convex would collide as something bigger than it looks.
struct Solid {
  std::vector<glm::dvec3> vertices;
  std::vector<uint32_t> indices;  // three a triangle
  // The last this many indices are faces that a cut made, drawn with the inside material; the
  // ones before them are the object's own surface.
  size_t cut_indices = 0;
};

// Builds a solid from triangles given by their corners: merges equal corners, drops triangles
// that have no area and turns every triangle to face away from the inside.
class SolidBuilder {
 public:
  void triangle(const glm::dvec3& a, const glm::dvec3& b, const glm::dvec3& c);
  Solid build() const;

 private:
  std::vector<glm::dvec3> corners_;  // three a triangle
};

// For each point, the first of the points within `tolerance` of it (itself if none is): points
// that many faces share but that were written a hair apart become one.
std::vector<uint32_t> weld_points(const std::vector<glm::dvec3>& points, double tolerance);

double volume(const Solid& s);
// The centre of mass of the solid filled evenly.
glm::dvec3 centroid(const Solid& s);
// The smallest box around the vertices.
void bounds(const Solid& s, glm::dvec3& lo, glm::dvec3& hi);
Solid translated(const Solid& s, const glm::dvec3& offset);

// A solid of revolution about the y axis: its radius at each height between `bottom` and `top`.
// The radius must be concave in the height (a barrel's bulge, an egg) so that the solid is
// convex.
struct Profile {
  double bottom = 0.0;
  double top = 1.0;
  std::function<double(double)> radius;
  // The heights at which the surface is sampled, bottom and top included, ascending.
  std::vector<double> rings;
  // The angle between surface points around the axis, in degrees.
  double step_degrees = 15.0;
};

// The profile's solid, its surface sampled at the rings and every step round the axis.
Solid revolved_solid(const Profile& profile);

// An axis-aligned box.
Solid box_solid(const glm::dvec3& lo, const glm::dvec3& hi);

// Turns `p` about +y by `degrees`, as a yaw of that many degrees does.
glm::dvec3 yawed(const glm::dvec3& p, double degrees);

}  // namespace breakables
