#include "tools/make_breakables/voronoi.h"

#include <algorithm>
#include <cmath>

#include <voro++/voro++.hh>

#include "tools/make_breakables/voro_cell.h"

namespace breakables {
namespace {

// voro++ numbers the faces of its container box -1 to -6; the parent's faces come after.
constexpr int kFirstParentFace = -7;

// Relaxation: seeds stop when they move less than this share of the cells' size, and the
// volumes count as even within this share of their target.
constexpr double kSettled = 1e-4;
constexpr double kEven = 2e-3;
constexpr int kMaxRounds = 400;

// The parent as a voro++ wall: every cell starts cut down to the parent's faces.
class ParentWall : public voro::wall {
 public:
  explicit ParentWall(const Polytope& parent) : parent_(parent) {}

  bool point_inside(double x, double y, double z) override {
    return parent_.contains(glm::dvec3(x, y, z));
  }
  bool cut_cell(voro::voronoicell& c, double x, double y, double z) override {
    return cut(c, glm::dvec3(x, y, z));
  }
  bool cut_cell(voro::voronoicell_neighbor& c, double x, double y, double z) override {
    return cut(c, glm::dvec3(x, y, z));
  }

 private:
  template <class Cell>
  bool cut(Cell& c, const glm::dvec3& at) {
    for (size_t k = 0; k < parent_.faces.size(); ++k) {
      const Plane& p = parent_.faces[k].plane;
      const glm::dvec3& n = p.normal;
      if (!c.nplane(n.x, n.y, n.z, 2.0 * (p.offset - glm::dot(n, at)),
                    kFirstParentFace - static_cast<int>(k))) {
        return false;
      }
    }
    return true;
  }

  const Polytope& parent_;
};

// The face between the power cells of seeds i and j, seen from i's side.
Plane radical_plane(const glm::dvec3& pi, double wi, const glm::dvec3& pj, double wj) {
  const glm::dvec3 d = pj - pi;
  const double length = glm::length(d);
  Plane p;
  p.normal = d / length;
  p.offset = (glm::dot(pj, pj) - glm::dot(pi, pi) + wi - wj) / (2.0 * length);
  return p;
}

std::vector<glm::dvec3> random_points_inside(const Polytope& parent, int count, Random& random) {
  glm::dvec3 lo, hi;
  parent.bounds(lo, hi);
  const double size = glm::length(hi - lo);
  std::vector<glm::dvec3> points;
  // Well inside, so that no seed starts on a face; a parent too thin for that takes any point.
  for (double margin : {0.02 * size, 0.0}) {
    for (int tries = 0; tries < 100000 && static_cast<int>(points.size()) < count; ++tries) {
      const glm::dvec3 p =
          lo + (hi - lo) * glm::dvec3(random.uniform(), random.uniform(), random.uniform());
      if (parent.contains(p, margin)) points.push_back(p);
    }
  }
  return points;
}

}  // namespace

std::vector<Polytope> voronoi_cells(const Polytope& parent, const std::vector<glm::dvec3>& seeds,
                                    const std::vector<double>& weights) {
  if (seeds.empty() || parent.faces.empty()) return {};
  glm::dvec3 lo, hi;
  parent.bounds(lo, hi);
  const glm::dvec3 pad(0.01 * glm::length(hi - lo) + 1e-6);
  lo -= pad;
  hi += pad;
  // About five seeds a block, as voro++ works best with.
  const int blocks = std::max(1, static_cast<int>(std::cbrt(seeds.size() / 5.0)));
  voro::container_poly container(lo.x, hi.x, lo.y, hi.y, lo.z, hi.z, blocks, blocks, blocks, false,
                                 false, false, 8);
  ParentWall wall(parent);
  container.add_wall(wall);
  const double lowest = *std::min_element(weights.begin(), weights.end());
  for (size_t i = 0; i < seeds.size(); ++i) {
    if (!parent.contains(seeds[i])) return {};
    container.put(static_cast<int>(i), seeds[i].x, seeds[i].y, seeds[i].z,
                  std::sqrt(weights[i] - lowest));
  }

  std::vector<Polytope> cells(seeds.size());
  std::vector<bool> made(seeds.size(), false);
  voro::voronoicell_neighbor cell;
  voro::c_loop_all loop(container);
  if (loop.start()) {
    do {
      if (!container.compute_cell(cell, loop)) continue;
      const int i = loop.pid();
      auto source_of = [&](int id) -> std::optional<FaceSource> {
        if (id >= 0 && static_cast<size_t>(id) < seeds.size()) {
          return FaceSource{radical_plane(seeds[i], weights[i], seeds[id], weights[id]), true};
        }
        const int face = kFirstParentFace - id;
        if (face >= 0 && static_cast<size_t>(face) < parent.faces.size()) {
          return FaceSource{parent.faces[face].plane, parent.faces[face].cut};
        }
        return std::nullopt;
      };
      std::optional<Polytope> p = polytope_of_cell(cell, seeds[i], source_of);
      if (!p) return {};
      cells[i] = std::move(*p);
      made[i] = true;
    } while (loop.inc());
  }
  if (std::find(made.begin(), made.end(), false) != made.end()) return {};
  return cells;
}

std::vector<Polytope> fracture_cells(const Polytope& parent, int count, Random& random) {
  if (count < 1) return {};
  if (count == 1) return {parent};
  std::vector<glm::dvec3> seeds = random_points_inside(parent, count, random);
  if (static_cast<int>(seeds.size()) < count) return {};
  std::vector<double> weights(seeds.size(), 0.0);
  const double target = parent.volume() / count;
  const double size = std::cbrt(target);

  std::vector<Polytope> cells = voronoi_cells(parent, seeds, weights);
  for (int round = 0; round < kMaxRounds && !cells.empty(); ++round) {
    double moved = 0.0;
    double uneven = 0.0;
    std::vector<glm::dvec3> next = seeds;
    std::vector<double> next_weights = weights;
    for (size_t i = 0; i < cells.size(); ++i) {
      const double v = cells[i].volume();
      next[i] = cells[i].centroid();
      moved = std::max(moved, glm::length(next[i] - seeds[i]));
      uneven = std::max(uneven, std::abs(v - target) / target);
      // A heavier weight pushes the cell's faces out: grow the small cells, shrink the large.
      next_weights[i] += 0.4 * size * size * (target - v) / target;
    }
    if (moved < kSettled * size && uneven < kEven) break;
    std::vector<Polytope> next_cells = voronoi_cells(parent, next, next_weights);
    if (next_cells.empty()) {
      // The weights went too far for some seed to keep a cell: settle for the seeds alone.
      next_weights = weights;
      next_cells = voronoi_cells(parent, next, next_weights);
      if (next_cells.empty()) break;
    }
    seeds = std::move(next);
    weights = std::move(next_weights);
    cells = std::move(next_cells);
  }
  return cells;
}

double elongation(const Polytope& piece) {
  double span = 0.0;
  for (const glm::dvec3& a : piece.vertices) {
    for (const glm::dvec3& b : piece.vertices) span = std::max(span, glm::length(a - b));
  }
  double thinnest = span;
  for (const Face& f : piece.faces) {
    double lo = 0.0;
    double hi = 0.0;
    bool first = true;
    for (const glm::dvec3& v : piece.vertices) {
      const double d = glm::dot(f.plane.normal, v);
      lo = first ? d : std::min(lo, d);
      hi = first ? d : std::max(hi, d);
      first = false;
    }
    thinnest = std::min(thinnest, hi - lo);
  }
  return thinnest > 0.0 ? span / thinnest : 1e9;
}

}  // namespace breakables
