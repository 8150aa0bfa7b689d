/*
 * Builds convex triangle meshes and measures them. The box and the solid of revolution hand loose
 * triangles, in whatever winding, to SolidBuilder, whose build() joins their corners, drops the
 * degenerate ones and turns the rest outward. The volume and centroid sums rely on that winding,
 * since they add up signed tetrahedra. Point welding stands apart: it returns indices and leaves
 * the points as they are.
 */
#include "tools/make_breakables/geometry.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace breakables {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Corners closer than this are one vertex; far below the millimetre the content is written in.
constexpr double kWeld = 1e-9;
// A sampled radius below this is the axis itself (an egg's tip).
constexpr double kPole = 1e-9;

double radians(double degrees) {
  return degrees * kPi / 180.0;
}

}  // namespace

void SolidBuilder::triangle(const glm::dvec3& a, const glm::dvec3& b, const glm::dvec3& c) {
  corners_.push_back(a);
  corners_.push_back(b);
  corners_.push_back(c);
}

// The mean of the corners serves as the inside point, which works because the shape is convex:
// every face then has it on its inner side. No corners give an empty solid.
Solid SolidBuilder::build() const {
  Solid s;
  if (corners_.empty()) return s;
  glm::dvec3 inside(0.0);
  for (const glm::dvec3& p : corners_) inside += p;
  inside /= static_cast<double>(corners_.size());

  std::map<std::tuple<int64_t, int64_t, int64_t>, uint32_t> welded;
  auto vertex = [&](const glm::dvec3& p) {
    const auto key = std::make_tuple(std::llround(p.x / kWeld), std::llround(p.y / kWeld),
                                     std::llround(p.z / kWeld));
    // A repeated corner gets the index of its first use, and the first one's exact coordinates are
    // kept.
    const auto [it, added] = welded.emplace(key, static_cast<uint32_t>(s.vertices.size()));
    if (added) s.vertices.push_back(p);
    return it->second;
  };
  for (size_t i = 0; i + 2 < corners_.size(); i += 3) {
    uint32_t a = vertex(corners_[i]);
    uint32_t b = vertex(corners_[i + 1]);
    uint32_t c = vertex(corners_[i + 2]);
    if (a == b || b == c || a == c) continue;
    // Taken after all three vertex() calls, because a push_back in them can move the array and
    // leave the reference dangling.
    const glm::dvec3& pa = s.vertices[a];
    const glm::dvec3 n = glm::cross(s.vertices[b] - pa, s.vertices[c] - pa);
    if (glm::length(n) < 1e-14) continue;
    if (glm::dot(n, pa - inside) < 0.0) std::swap(b, c);
    s.indices.insert(s.indices.end(), {a, b, c});
  }
  return s;
}

// A matched point is not added to the grid, so matches do not chain: with tolerance 1 and points
// at x = 0, 0.8 and 1.6 the result is 0, 0, 2. Each entry thus names a point that stands for
// itself. The tolerance must be above zero, as coordinates are divided by it.
std::vector<uint32_t> weld_points(const std::vector<glm::dvec3>& points, double tolerance) {
  // A grid of cells as wide as the tolerance: a point's match is in its cell or a neighbour.
  std::map<std::tuple<int64_t, int64_t, int64_t>, std::vector<uint32_t>> grid;
  auto cell = [&](const glm::dvec3& p, int dx, int dy, int dz) {
    return std::make_tuple(static_cast<int64_t>(std::floor(p.x / tolerance)) + dx,
                           static_cast<int64_t>(std::floor(p.y / tolerance)) + dy,
                           static_cast<int64_t>(std::floor(p.z / tolerance)) + dz);
  };
  std::vector<uint32_t> first(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    first[i] = static_cast<uint32_t>(i);
    bool found = false;
    // The base-3 digits of d, less one, are the cell offsets: d = 0 is (-1, -1, -1) and d = 13 the
    // point's own cell.
    for (int d = 0; d < 27 && !found; ++d) {
      auto it = grid.find(cell(points[i], d % 3 - 1, d / 3 % 3 - 1, d / 9 - 1));
      if (it == grid.end()) continue;
      for (uint32_t j : it->second) {
        if (glm::length(points[j] - points[i]) < tolerance) {
          first[i] = j;
          found = true;
          break;
        }
      }
    }
    if (!found) grid[cell(points[i], 0, 0, 0)].push_back(static_cast<uint32_t>(i));
  }
  return first;
}

// Sums signed tetrahedra from the origin to each triangle; on a closed surface the parts outside
// it cancel. Inward winding gives a negative result, which convex_parts_of uses to detect a part
// that is inside out.
double volume(const Solid& s) {
  double v = 0.0;
  for (size_t i = 0; i + 2 < s.indices.size(); i += 3) {
    const glm::dvec3& a = s.vertices[s.indices[i]];
    const glm::dvec3& b = s.vertices[s.indices[i + 1]];
    const glm::dvec3& c = s.vertices[s.indices[i + 2]];
    v += glm::dot(a, glm::cross(b, c)) / 6.0;
  }
  return v;
}

glm::dvec3 centroid(const Solid& s) {
  // Tetrahedra from a point near the solid keep the sums small and exact for symmetric shapes.
  glm::dvec3 ref(0.0);
  for (const glm::dvec3& p : s.vertices) ref += p;
  if (!s.vertices.empty()) ref /= static_cast<double>(s.vertices.size());
  double total = 0.0;
  glm::dvec3 moment(0.0);
  for (size_t i = 0; i + 2 < s.indices.size(); i += 3) {
    const glm::dvec3 a = s.vertices[s.indices[i]] - ref;
    const glm::dvec3 b = s.vertices[s.indices[i + 1]] - ref;
    const glm::dvec3 c = s.vertices[s.indices[i + 2]] - ref;
    const double v = glm::dot(a, glm::cross(b, c)) / 6.0;
    total += v;
    moment += v * (a + b + c) / 4.0;
  }
  // Without a positive volume the mean of the vertices is the answer, or the origin when there are
  // none.
  return total > 0.0 ? ref + moment / total : ref;
}

void bounds(const Solid& s, glm::dvec3& lo, glm::dvec3& hi) {
  lo = glm::dvec3(0.0);
  hi = glm::dvec3(0.0);
  if (s.vertices.empty()) return;
  lo = hi = s.vertices.front();
  for (const glm::dvec3& p : s.vertices) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
}

Solid translated(const Solid& s, const glm::dvec3& offset) {
  Solid out = s;
  for (glm::dvec3& p : out.vertices) p += offset;
  return out;
}

Solid revolved_solid(const Profile& profile) {
  // Rounded to whole segments so that the ring closes: a step of 50 degrees gives 7 segments, not
  // 7.2.
  const int segments = std::max(3, static_cast<int>(std::lround(360.0 / profile.step_degrees)));
  // ring[j][i]: the surface point at height j and angle i; an axis point where the radius is 0.
  std::vector<std::vector<glm::dvec3>> ring(profile.rings.size());
  for (size_t j = 0; j < profile.rings.size(); ++j) {
    const double y = profile.rings[j];
    double r = profile.radius(y);
    // All points of such a ring coincide, so triangles with two corners on it collapse and build()
    // drops them.
    if (r < kPole) r = 0.0;
    for (int i = 0; i <= segments; ++i) {
      // The last point repeats angle 0 rather than using 360 degrees, whose sine is not exactly
      // zero in floating point.
      ring[j].push_back(yawed(glm::dvec3(r, y, 0.0), i == segments ? 0.0 : 360.0 * i / segments));
    }
  }
  SolidBuilder b;
  for (size_t j = 0; j + 1 < ring.size(); ++j) {
    for (int i = 0; i < segments; ++i) {
      b.triangle(ring[j][i], ring[j][i + 1], ring[j + 1][i + 1]);
      b.triangle(ring[j][i], ring[j + 1][i + 1], ring[j + 1][i]);
    }
  }
  // Fans from the axis close both ends, so `rings` must not be empty.
  const glm::dvec3 axis_bottom(0.0, profile.rings.front(), 0.0);
  const glm::dvec3 axis_top(0.0, profile.rings.back(), 0.0);
  for (int i = 0; i < segments; ++i) {
    b.triangle(axis_bottom, ring.front()[i], ring.front()[i + 1]);
    b.triangle(axis_top, ring.back()[i], ring.back()[i + 1]);
  }
  return b.build();
}

Solid box_solid(const glm::dvec3& lo, const glm::dvec3& hi) {
  // Bits 0, 1 and 2 of i pick hi over lo in x, y and z: corner 5 is (hi.x, lo.y, hi.z).
  auto corner = [&](int i) {
    return glm::dvec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
  };
  // Each face as two triangles of its four corners; the builder turns them outward.
  static constexpr int kFaces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                       {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
  SolidBuilder b;
  for (const auto& f : kFaces) {
    b.triangle(corner(f[0]), corner(f[1]), corner(f[2]));
    b.triangle(corner(f[0]), corner(f[2]), corner(f[3]));
  }
  return b.build();
}

// A quarter turn takes +x to -z and +z to +x; the height is unchanged.
glm::dvec3 yawed(const glm::dvec3& p, double degrees) {
  const double a = radians(degrees);
  const double c = std::cos(a);
  const double s = std::sin(a);
  return glm::dvec3(c * p.x + s * p.z, p.y, -s * p.x + c * p.z);
}

}  // namespace breakables
