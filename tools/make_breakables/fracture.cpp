/*
 * Builds the tree of pieces that a prop breaks into. Each piece keeps its convex parts in the
 * object's own frame, for further cutting, and a mesh moved to its own centre, with a placement
 * that puts it back. Breaking down cuts a piece's parts into cells, makes each cell a child piece
 * and goes on into that child until the list of cell counts runs out. One random generator runs
 * through the whole tree, so the order of the cuts is part of the result.
 */
#include "tools/make_breakables/fracture.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace breakables {
namespace {

// An axis-aligned cube: six faces, each square to an axis, of equal sides.
bool is_cube(const Polytope& p, glm::dvec3& lo, glm::dvec3& hi) {
  // `lo` and `hi` are set only once the shape has passed as a box, so they hold nothing useful
  // after an early false.
  if (p.faces.size() != 6 || p.vertices.size() != 8) return false;
  for (const Face& f : p.faces) {
    const glm::dvec3 n = glm::abs(f.plane.normal);
    if (std::max({n.x, n.y, n.z}) < 1.0 - 1e-12) return false;
  }
  p.bounds(lo, hi);
  const glm::dvec3 size = hi - lo;
  return std::abs(size.x - size.y) < 1e-9 && std::abs(size.y - size.z) < 1e-9;
}

// The triangles of several solids as one: the object's surface of all of them first, then
// their cut faces, as Solid::cut_indices wants.
Solid merged(const std::vector<Solid>& solids) {
  Solid out;
  // Cut triangles are held back until every solid's surface is in, as they must form one run at
  // the end of the indices.
  std::vector<uint32_t> cut;
  for (const Solid& s : solids) {
    const uint32_t base = static_cast<uint32_t>(out.vertices.size());
    out.vertices.insert(out.vertices.end(), s.vertices.begin(), s.vertices.end());
    const size_t surface = s.indices.size() - s.cut_indices;
    for (size_t i = 0; i < s.indices.size(); ++i) {
      (i < surface ? out.indices : cut).push_back(base + s.indices[i]);
    }
  }
  out.cut_indices = cut.size();
  out.indices.insert(out.indices.end(), cut.begin(), cut.end());
  return out;
}

// Shares `count` cells out among parts of these volumes in proportion, at least one each (the
// largest remainders get the cells left over).
std::vector<int> share_out(const std::vector<double>& volumes, int count) {
  const double total = std::accumulate(volumes.begin(), volumes.end(), 0.0);
  std::vector<int> share(volumes.size(), 1);
  int left = count - static_cast<int>(volumes.size());
  std::vector<double> want(volumes.size());
  for (size_t i = 0; i < volumes.size(); ++i) {
    // The cell each part already has is taken off its proportional share. For volumes 3 and 2 and
    // 4 cells, the shares 2.4 and 1.6 leave 1.4 and 0.6: the first part gets one more, and the
    // last cell goes to the larger remainder, 0.6 against 0.4, for 2 and 2.
    want[i] = std::max(0.0, count * volumes[i] / total - 1.0);
    // Parts raised to one cell can make the wishes add up to more than is left, so the min keeps
    // `left` from going below zero.
    const int whole = std::min(left, static_cast<int>(std::floor(want[i])));
    share[i] += whole;
    left -= whole;
    want[i] -= whole;
  }
  while (left > 0) {
    const size_t most =
        static_cast<size_t>(std::max_element(want.begin(), want.end()) - want.begin());
    ++share[most];
    want[most] = -1.0;
    --left;
  }
  return share;
}

}  // namespace

// The child's placement as seen from inside the parent's, undoing the parent's offset and then its
// scale. With a parent at y 0.4 of scale 0.8, a child at y 0.6 of scale 0.4 gets y 0.25 and scale
// 0.5.
Placement relative(const Placement& parent, const Placement& child) {
  Placement out;
  out.position = (child.position - parent.position) / parent.scale;
  out.scale = child.scale / parent.scale;
  return out;
}

Piece make_piece(int level, std::vector<Polytope> parts, double mass) {
  Piece p;
  p.level = level;
  p.mass = mass;
  glm::dvec3 lo, hi;
  if (parts.size() == 1 && is_cube(parts[0], lo, hi)) {
    p.shape = PieceShape::Box;
    p.placement.position = (lo + hi) / 2.0;
    p.placement.scale = hi - lo;
    p.mesh = parts[0].solid();
    // The mesh becomes a cube from -0.5 to 0.5 and the placement's scale carries the size; `parts`
    // stays unscaled for the cuts to come.
    for (glm::dvec3& v : p.mesh.vertices) v = (v - p.placement.position) / p.placement.scale;
    p.parts = std::move(parts);
    return p;
  }
  double volume = 0.0;
  glm::dvec3 moment(0.0);
  std::vector<Solid> solids;
  for (const Polytope& part : parts) {
    solids.push_back(part.solid());
    // Qualified because the local `volume` hides the function.
    const double v = breakables::volume(solids.back());
    volume += v;
    moment += v * breakables::centroid(solids.back());
  }
  const glm::dvec3 centre = volume > 0.0 ? moment / volume : glm::dvec3(0.0);
  for (Solid& s : solids) s = translated(s, -centre);
  p.shape = PieceShape::Mesh;
  p.placement.position = centre;
  p.mesh = merged(solids);
  // Must follow merged(), which still reads the solids. A piece of one part leaves `hulls` empty.
  if (solids.size() > 1) p.hulls = std::move(solids);
  p.parts = std::move(parts);
  return p;
}

// On false, `piece` may already hold some of its children.
bool break_down(Piece& piece, const std::vector<int>& cells, Random& random, std::string& error,
                const std::vector<glm::dvec3>* first_seeds) {
  if (piece.level >= static_cast<int>(cells.size())) return true;
  const int count = cells[static_cast<size_t>(piece.level)];
  std::vector<int> share{count};
  // Children are made from one cell each, so only the starting piece can have several parts.
  if (piece.parts.size() > 1) {
    if (count < static_cast<int>(piece.parts.size())) {
      error = "the object has " + std::to_string(piece.parts.size()) +
              " separate parts, so its first level needs at least that many cells, not " +
              std::to_string(count);
      return false;
    }
    std::vector<double> volumes;
    for (const Polytope& part : piece.parts) volumes.push_back(part.volume());
    share = share_out(volumes, count);
  }
  std::vector<Polytope> cut;
  for (size_t k = 0; k < piece.parts.size(); ++k) {
    // Given seeds replace the random cut, and their number decides the cells instead of `count`.
    // They aren't passed on to the children.
    std::vector<Polytope> part_cells =
        first_seeds ? voronoi_cells(piece.parts[k], *first_seeds,
                                    std::vector<double>(first_seeds->size(), 0.0))
                    : fracture_cells(piece.parts[k], share[k], random);
    if (part_cells.empty()) {
      error = "could not cut a level-" + std::to_string(piece.level) + " piece into " +
              std::to_string(share[k]) + " cells";
      return false;
    }
    for (Polytope& c : part_cells) cut.push_back(std::move(c));
  }
  // Divides by the cells really made, whatever their volumes: 48 kg in 8, 4 and 3 gives 6, 1.5 and
  // 0.5 kg.
  const double mass = piece.mass / static_cast<double>(cut.size());
  for (Polytope& c : cut) {
    Piece child = make_piece(piece.level + 1, {std::move(c)}, mass);
    if (!break_down(child, cells, random, error)) return false;
    piece.children.push_back(std::move(child));
  }
  return true;
}

// Adds to `counts`, so the caller must zero it first. Levels above 3 are left out.
void count_levels(const Piece& p, int counts[4]) {
  if (p.level >= 0 && p.level < 4) ++counts[p.level];
  for (const Piece& c : p.children) count_levels(c, counts);
}

}  // namespace breakables
