#include "tools/make_breakables/polytope.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include <voro++/voro++.hh>

#include "tools/make_breakables/voro_cell.h"

namespace breakables {
namespace {

// Two planes closer than this in normal and offset are one face of the mesh they came from.
constexpr double kSamePlane = 1e-7;

// The smallest height of a triangle: how well its corners, written to the micrometre, still
// give its plane.
double thinness(const glm::dvec3& a, const glm::dvec3& b, const glm::dvec3& c) {
  const double longest = std::max({glm::length(b - a), glm::length(c - b), glm::length(a - c)});
  return longest > 0.0 ? glm::length(glm::cross(b - a, c - a)) / longest : 0.0;
}

// Triangles for a convex polygon whose thinnest is as thick as can be: a fan would give
// slivers where corners lie almost in line.
void triangulate(const std::vector<int>& corners, const std::vector<glm::dvec3>& points,
                 std::vector<uint32_t>& out) {
  const size_t n = corners.size();
  if (n < 3) return;
  auto p = [&](size_t i) { return points[static_cast<size_t>(corners[i])]; };
  // best[i][j]: the thinnest triangle of the best triangulation of corners i..j; split[i][j]
  // the corner that makes a triangle with the edge i-j in it.
  std::vector<std::vector<double>> best(n, std::vector<double>(n, 1e300));
  std::vector<std::vector<size_t>> split(n, std::vector<size_t>(n, 0));
  for (size_t span = 2; span < n; ++span) {
    for (size_t i = 0; i + span < n; ++i) {
      const size_t j = i + span;
      best[i][j] = -1.0;
      for (size_t k = i + 1; k < j; ++k) {
        const double q = std::min({thinness(p(i), p(k), p(j)), k > i + 1 ? best[i][k] : 1e300,
                                   j > k + 1 ? best[k][j] : 1e300});
        if (q > best[i][j]) {
          best[i][j] = q;
          split[i][j] = k;
        }
      }
    }
  }
  std::vector<std::pair<size_t, size_t>> todo{{0, n - 1}};
  while (!todo.empty()) {
    const auto [i, j] = todo.back();
    todo.pop_back();
    if (j < i + 2) continue;
    const size_t k = split[i][j];
    out.insert(out.end(), {static_cast<uint32_t>(corners[i]), static_cast<uint32_t>(corners[k]),
                           static_cast<uint32_t>(corners[j])});
    todo.push_back({i, k});
    todo.push_back({k, j});
  }
}

// Volume and centre of mass by tetrahedra from a point inside to fans of each face: any
// triangulation of the faces gives the same sums, so the cheapest will do.
void mass_properties(const Polytope& p, double& volume, glm::dvec3& centre) {
  glm::dvec3 ref(0.0);
  for (const glm::dvec3& v : p.vertices) ref += v;
  if (!p.vertices.empty()) ref /= static_cast<double>(p.vertices.size());
  volume = 0.0;
  glm::dvec3 moment(0.0);
  for (const Face& f : p.faces) {
    const glm::dvec3 a = p.vertices[f.corners[0]] - ref;
    for (size_t i = 1; i + 1 < f.corners.size(); ++i) {
      const glm::dvec3 b = p.vertices[f.corners[i]] - ref;
      const glm::dvec3 c = p.vertices[f.corners[i + 1]] - ref;
      const double v = glm::dot(a, glm::cross(b, c)) / 6.0;
      volume += v;
      moment += v * (a + b + c) / 4.0;
    }
  }
  centre = volume > 0.0 ? ref + moment / volume : ref;
}

}  // namespace

double Polytope::volume() const {
  double v = 0.0;
  glm::dvec3 c;
  mass_properties(*this, v, c);
  return v;
}

glm::dvec3 Polytope::centroid() const {
  double v = 0.0;
  glm::dvec3 c;
  mass_properties(*this, v, c);
  return c;
}

void Polytope::bounds(glm::dvec3& lo, glm::dvec3& hi) const {
  lo = hi = vertices.empty() ? glm::dvec3(0.0) : vertices.front();
  for (const glm::dvec3& v : vertices) {
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
}

bool Polytope::contains(const glm::dvec3& p, double margin) const {
  for (const Face& f : faces) {
    if (f.plane.distance(p) > -margin) return false;
  }
  return !faces.empty();
}

Solid Polytope::solid() const {
  Solid s;
  s.vertices = vertices;
  std::vector<uint32_t> cut;
  for (const Face& f : faces) {
    triangulate(f.corners, vertices, f.cut ? cut : s.indices);
  }
  s.cut_indices = cut.size();
  s.indices.insert(s.indices.end(), cut.begin(), cut.end());
  return s;
}

std::optional<Polytope> polytope_of_planes(const std::vector<Plane>& planes,
                                           const std::vector<bool>& cut, const glm::dvec3& lo,
                                           const glm::dvec3& hi) {
  VoroCell cell(lo, hi);
  for (size_t k = 0; k < planes.size(); ++k) {
    if (!cell.cut(planes[k], static_cast<int>(k))) return std::nullopt;
  }
  std::vector<FaceSource> sources(planes.size());
  for (size_t k = 0; k < planes.size(); ++k) sources[k] = {planes[k], k < cut.size() && cut[k]};
  return cell.polytope(sources);
}

std::optional<Polytope> polytope_of_solid(const Solid& solid) {
  glm::dvec3 lo, hi;
  bounds(solid, lo, hi);
  const glm::dvec3 pad(0.01 * glm::length(hi - lo) + 1e-6);
  const std::vector<Plane> planes = face_planes(solid);
  return polytope_of_planes(planes, std::vector<bool>(planes.size(), false), lo - pad, hi + pad);
}

std::vector<Plane> face_planes(const Solid& solid) {
  std::vector<Plane> planes;
  for (size_t t = 0; t + 2 < solid.indices.size(); t += 3) {
    const glm::dvec3& a = solid.vertices[solid.indices[t]];
    const glm::dvec3 n = glm::cross(solid.vertices[solid.indices[t + 1]] - a,
                                    solid.vertices[solid.indices[t + 2]] - a);
    const double length = glm::length(n);
    if (length < 1e-15) continue;
    Plane p{n / length, 0.0};
    p.offset = glm::dot(p.normal, a);
    const bool known = std::any_of(planes.begin(), planes.end(), [&](const Plane& q) {
      return glm::length(q.normal - p.normal) < kSamePlane &&
             std::abs(q.offset - p.offset) < kSamePlane;
    });
    if (!known) planes.push_back(p);
  }
  return planes;
}

double overlap_volume(const Polytope& a, const Polytope& b, double grow) {
  glm::dvec3 alo, ahi, blo, bhi;
  a.bounds(alo, ahi);
  b.bounds(blo, bhi);
  // A grown face moves its sharpest corner further than `grow`; the box only has to hold the
  // shared region, and a box this much larger does for any corner a piece has.
  const glm::dvec3 lo = glm::max(alo, blo) - glm::dvec3(10.0 * grow + 1e-6);
  const glm::dvec3 hi = glm::min(ahi, bhi) + glm::dvec3(10.0 * grow + 1e-6);
  if (lo.x >= hi.x || lo.y >= hi.y || lo.z >= hi.z) return 0.0;
  VoroCell cell(lo, hi);
  for (const Polytope* p : {&a, &b}) {
    for (const Face& f : p->faces) {
      if (!cell.cut(Plane{f.plane.normal, f.plane.offset + grow}, 0)) return 0.0;
    }
  }
  return cell.volume();
}

}  // namespace breakables
