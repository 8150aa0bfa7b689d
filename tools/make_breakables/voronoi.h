#pragma once

// Cutting a polytope into Voronoi cells: the cells of given seeds, and compact cells of even
// volume from a seed of random numbers.

#include <cstdint>
#include <random>
#include <vector>

#include <glm/glm.hpp>

#include "tools/make_breakables/polytope.h"

namespace breakables {

// The tool's random numbers: the same sequence from the same seed on every machine (the standard
// distributions may differ between libraries; the engine's raw output does not).
class Random {
 public:
  explicit Random(uint32_t seed) : engine_(seed) {}
  // Uniform in (0, 1).
  double uniform() { return (static_cast<double>(engine_()) + 0.5) / 4294967296.0; }

 private:
  std::mt19937 engine_;
};

// The cells of `parent` around `seeds` (the power diagram of the seeds with their `weights`, an
// ordinary Voronoi diagram when all are equal), in seed order. Each cell is convex and the cells
// tile the parent: neighbours share their faces exactly. A cell's faces on the parent's surface
// keep the parent's cut flags; the faces between cells are cuts. Empty when a seed lies outside
// the parent or its cell came to nothing.
std::vector<Polytope> voronoi_cells(const Polytope& parent, const std::vector<glm::dvec3>& seeds,
                                    const std::vector<double>& weights);

// Cuts `parent` into `count` compact cells of equal volume: seeds drawn at random inside it,
// moved to the centres of their cells until they settle (which makes the cells round rather
// than slivers), with weights that even out the volumes as they go. Empty when count < 1.
std::vector<Polytope> fracture_cells(const Polytope& parent, int count, Random& random);

// How far a piece is from round: its longest vertex-to-vertex span over its thinnest width
// (measured across its face planes). A cube gives about 1.7; a sliver 5 or more.
double elongation(const Polytope& piece);

}  // namespace breakables
