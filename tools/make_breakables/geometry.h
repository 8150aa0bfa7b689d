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

double volume(const Solid& s);
// The centre of mass of the solid filled evenly.
glm::dvec3 centroid(const Solid& s);
// Whether `p` lies inside every face plane by more than `margin`.
bool contains(const Solid& s, const glm::dvec3& p, double margin);
// The smallest box around the vertices.
void bounds(const Solid& s, glm::dvec3& lo, glm::dvec3& hi);
Solid translated(const Solid& s, const glm::dvec3& offset);

// A solid of revolution about the y axis: its radius at each height between `bottom` and `top`.
// The radius must be concave in the height (a barrel's bulge, an egg) so that every sector cut
// from it is convex.
struct Profile {
  double bottom = 0.0;
  double top = 1.0;
  std::function<double(double)> radius;
  // The heights at which the surface is sampled, bottom and top included, ascending. Every cut
  // height is one of them, so that the pieces of a level share their parent's surface points
  // and tile it exactly.
  std::vector<double> rings;
  // The angle between surface points around the axis, in degrees; every cut angle is a
  // multiple of it.
  double step_degrees = 15.0;

  // Volume between two heights, for the whole turn.
  double volume_between(double y0, double y1) const;
  // The height between y0 and y1 that splits that slab into two of equal volume.
  double equal_volume_split(double y0, double y1) const;
  // Adds a cut height to `rings`, dropping sample heights too close to it.
  void add_cut(double y);
};

// The part of the profile's solid between heights y0 and y1 and between the azimuths
// -width/2 and +width/2 (degrees, centred on +x; azimuth a points along (cos a, 0, -sin a), the
// way a positive yaw turns +x). A width of 360 gives the whole slab.
Solid revolved_sector(const Profile& profile, double width_degrees, double y0, double y1);

// An axis-aligned box.
Solid box_solid(const glm::dvec3& lo, const glm::dvec3& hi);

// Turns `p` about +y by `degrees`, as a yaw of that many degrees does.
glm::dvec3 yawed(const glm::dvec3& p, double degrees);

}  // namespace breakables
