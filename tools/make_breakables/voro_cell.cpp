#include "tools/make_breakables/voro_cell.h"

#include <cmath>

#include <voro++/voro++.hh>

namespace breakables {
namespace {

// Corners closer than this are one: voro++ leaves a few a hair apart where many planes meet (an
// egg's tip), and content is written to the micrometre anyway.
constexpr double kWeld = 1e-5;
// A corner this close to the line through its neighbours only adds a sliver of a triangle.
constexpr double kStraight = 1e-5;

double distance_to_line(const glm::dvec3& p, const glm::dvec3& a, const glm::dvec3& b) {
  const glm::dvec3 d = b - a;
  const double length = glm::length(d);
  if (length < 1e-15) return glm::length(p - a);
  return glm::length(glm::cross(p - a, d)) / length;
}

// Drops repeated corners and corners on the line of their neighbours, round the loop until none
// is left.
void tidy_loop(std::vector<int>& loop, const std::vector<glm::dvec3>& points) {
  bool changed = true;
  while (changed && loop.size() >= 3) {
    changed = false;
    for (size_t i = 0; i < loop.size() && loop.size() >= 3; ++i) {
      const size_t prev = (i + loop.size() - 1) % loop.size();
      const size_t next = (i + 1) % loop.size();
      if (loop[i] == loop[prev] ||
          distance_to_line(points[loop[i]], points[loop[prev]], points[loop[next]]) < kStraight) {
        loop.erase(loop.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
        break;
      }
    }
  }
}

}  // namespace

std::optional<Polytope> polytope_of_cell(voro::voronoicell_neighbor& cell, const glm::dvec3& origin,
                                         const FaceSourceOf& source_of) {
  std::vector<double> xyz;
  cell.vertices(origin.x, origin.y, origin.z, xyz);
  std::vector<glm::dvec3> points(xyz.size() / 3);
  for (size_t i = 0; i < points.size(); ++i) {
    points[i] = glm::dvec3(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
  }
  const std::vector<uint32_t> rep = weld_points(points, kWeld);
  std::vector<int> face_vertices;
  std::vector<int> neighbours;
  cell.face_vertices(face_vertices);
  cell.neighbors(neighbours);

  Polytope out;
  std::vector<int> index_of(points.size(), -1);
  size_t at = 0;
  for (int id : neighbours) {
    const int n = face_vertices[at];
    std::vector<int> loop;
    for (int k = 0; k < n; ++k) loop.push_back(static_cast<int>(rep[face_vertices[at + 1 + k]]));
    at += static_cast<size_t>(n) + 1;
    const std::optional<FaceSource> source = source_of(id);
    if (!source) return std::nullopt;
    tidy_loop(loop, points);
    if (loop.size() < 3) continue;
    // Newell's normal: the loop's winding, whatever voro++ chose.
    glm::dvec3 winding(0.0);
    for (size_t k = 0; k < loop.size(); ++k) {
      winding += glm::cross(points[loop[k]], points[loop[(k + 1) % loop.size()]]);
    }
    if (glm::dot(winding, source->plane.normal) < 0.0) std::reverse(loop.begin(), loop.end());
    Face f;
    f.plane = source->plane;
    f.cut = source->cut;
    for (int p : loop) {
      if (index_of[p] < 0) {
        index_of[p] = static_cast<int>(out.vertices.size());
        out.vertices.push_back(points[p]);
      }
      f.corners.push_back(index_of[p]);
    }
    out.faces.push_back(std::move(f));
  }
  if (out.faces.size() < 4) return std::nullopt;
  return out;
}

VoroCell::VoroCell(const glm::dvec3& lo, const glm::dvec3& hi)
    : cell_(std::make_unique<voro::voronoicell_neighbor>()), origin_((lo + hi) / 2.0) {
  const glm::dvec3 a = lo - origin_;
  const glm::dvec3 b = hi - origin_;
  cell_->init(a.x, b.x, a.y, b.y, a.z, b.z);
}

VoroCell::~VoroCell() = default;

bool VoroCell::cut(const Plane& plane, int id) {
  const glm::dvec3& n = plane.normal;
  return cell_->nplane(n.x, n.y, n.z, 2.0 * (plane.offset - glm::dot(n, origin_)), id);
}

double VoroCell::volume() const {
  return cell_->volume();
}

std::optional<Polytope> VoroCell::polytope(const std::vector<FaceSource>& sources) {
  return polytope_of_cell(*cell_, origin_, [&](int id) -> std::optional<FaceSource> {
    if (id < 0 || static_cast<size_t>(id) >= sources.size()) return std::nullopt;
    return sources[static_cast<size_t>(id)];
  });
}

}  // namespace breakables
