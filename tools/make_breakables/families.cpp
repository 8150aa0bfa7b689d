#include "tools/make_breakables/families.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace breakables {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The cuts of the barrel and the egg, and the seeds that make them. Any seed gives compact
// pieces; these were picked for a pleasing look and kept, since a new seed changes every piece.
const std::vector<int> kCells = {8, 4, 3};
constexpr uint32_t kBarrelSeed = 1;
constexpr uint32_t kEggSeed = 2;

// The family's tool cannot go on without its own shapes: a fault here is the tool's, not the
// user's, so it stops loudly.
Piece broken_down(const Solid& surface, double mass, const std::vector<int>& cells, uint32_t seed,
                  const std::vector<glm::dvec3>* first_seeds = nullptr) {
  const std::optional<Polytope> whole = polytope_of_solid(surface);
  std::string error;
  Piece p;
  if (whole) {
    p = make_piece(0, {*whole}, mass);
    Random random(seed);
    if (break_down(p, cells, random, error, first_seeds)) return p;
  }
  std::fprintf(stderr, "make_breakables: a built-in shape does not cut: %s\n", error.c_str());
  std::abort();
}

std::vector<double> uniform_rings(double bottom, double top, int intervals) {
  std::vector<double> rings;
  for (int i = 0; i <= intervals; ++i) rings.push_back(bottom + (top - bottom) * i / intervals);
  rings.back() = top;
  return rings;
}

Family barrel() {
  // A wooden barrel with a bulge: 0.9 m high, 0.54 m across the ends, 0.64 m at the middle.
  constexpr double kHeight = 0.9;
  constexpr double kEndRadius = 0.27;
  constexpr double kMidRadius = 0.32;
  Profile profile;
  profile.bottom = 0.0;
  profile.top = kHeight;
  profile.radius = [](double y) {
    const double t = (y - kHeight / 2.0) / (kHeight / 2.0);
    return kEndRadius + (kMidRadius - kEndRadius) * (1.0 - t * t);
  };
  profile.rings = uniform_rings(0.0, kHeight, 8);
  profile.step_degrees = 15.0;

  Family f;
  f.folder = "barrel";
  f.class_prefix = "Barrel";
  f.deepest_level = 3;
  f.cargo = true;
  f.whole = broken_down(revolved_solid(profile), 48.0, kCells, kBarrelSeed);
  f.outside_material = "destruction_barrel_wood";
  f.inside_material = "destruction_barrel_split";
  f.break_sounds = {"destruction_break_wood", "destruction_break_wood_2"};
  f.cargo_kinds = {
      {"cargo_apples", "BarrelApples", false, 0.24, 2.0, "destruction_cargo_apple"},
      {"cargo_crate", "BarrelCrate", true, 0.22, 3.0, "destruction_cargo_crate"},
  };
  return f;
}

Family egg() {
  // A giant egg, 0.64 m tall: the round end below, the pointed end above.
  constexpr double kRadius = 0.26;
  constexpr double kLow = 0.26;
  constexpr double kHigh = 0.38;
  Profile profile;
  profile.bottom = 0.0;
  profile.top = kLow + kHigh;
  profile.radius = [](double y) {
    const double t = (y - kLow) / (y < kLow ? kLow : kHigh);
    return kRadius * std::sqrt(std::max(0.0, 1.0 - t * t));
  };
  // Rings evenly spaced in angle round each half's ellipse, so the tips are sampled finely.
  constexpr int kPerHalf = 4;
  for (int i = 0; i <= kPerHalf; ++i) {
    profile.rings.push_back(kLow - kLow * std::cos(kPi / 2.0 * i / kPerHalf));
  }
  for (int i = kPerHalf - 1; i >= 0; --i) {
    profile.rings.push_back(kLow + kHigh * std::cos(kPi / 2.0 * i / kPerHalf));
  }
  profile.rings.front() = profile.bottom;
  profile.rings.back() = profile.top;

  Family f;
  f.folder = "egg";
  f.class_prefix = "Egg";
  f.deepest_level = 3;
  f.cargo = true;
  f.whole = broken_down(revolved_solid(profile), 4.8, kCells, kEggSeed);
  f.outside_material = "destruction_egg_shell";
  f.inside_material = "destruction_egg_inside";
  f.break_sounds = {"destruction_break_shell"};
  // Eggs crack more easily than wood.
  f.break_strength[0] = 60;
  f.break_strength[1] = 120;
  f.break_strength[2] = 240;
  f.player_can_break = true;
  f.cargo_kinds = {{"cargo_chick", "EggChick", false, 0.2, 0.4, "destruction_cargo_chick"}};
  return f;
}

Family cube() {
  // A 0.8 m crate that splits into eight 0.4 m blocks.
  constexpr double kSide = 0.8;
  Family f;
  f.folder = "cube";
  f.class_prefix = "Cube01";
  f.deepest_level = 1;
  f.cargo = false;
  // Seeds at the centres of the eight half-size cubes: their Voronoi cells are those cubes.
  const double q = kSide / 4.0;
  std::vector<glm::dvec3> seeds;
  for (int y = 0; y < 2; ++y) {
    for (int z = 0; z < 2; ++z) {
      for (int x = 0; x < 2; ++x)
        seeds.emplace_back((2 * x - 1) * q, q + 2 * q * y, (2 * z - 1) * q);
    }
  }
  f.whole = broken_down(
      box_solid(glm::dvec3(-kSide / 2, 0.0, -kSide / 2), glm::dvec3(kSide / 2, kSide, kSide / 2)),
      8.0, {8}, 0, &seeds);
  f.outside_material = "destruction_cube_paint";
  f.inside_material = "destruction_cube_core";
  f.break_sounds = {"destruction_break_wood"};
  f.shrink_colliders = true;
  return f;
}

// A stone wall and a tower that stand as structures: each breaks, where it is hit, into its
// large pieces, bonded where they touch and anchored on the ground. One level of pieces, as the
// stones of a wall break loose from it but not into smaller stones.
Family structure(const std::string& folder, const glm::dvec3& size, int cells, uint32_t seed) {
  constexpr double kStoneDensity = 1800.0;  // kilograms a cubic metre, dry-laid stone
  Family f;
  f.folder = folder;
  f.class_prefix.clear();
  f.deepest_level = 1;
  f.cargo = false;
  const glm::dvec3 lo(-size.x / 2, 0.0, -size.z / 2);
  f.whole = broken_down(box_solid(lo, lo + size), kStoneDensity * size.x * size.y * size.z, {cells},
                        seed);
  f.outside_material = "destruction_stone";
  f.inside_material = "destruction_stone_split";
  f.outside_tones = {"destruction_stone", "destruction_stone_2", "destruction_stone_3"};
  f.break_sounds = {"destruction_break_wood", "destruction_break_wood_2"};
  f.structure.on = true;
  return f;
}

Family wall() {
  // 3.2 m long, 2 m high, 0.3 m thick, in 120 stones.
  Family f = structure("wall", glm::dvec3(3.2, 2.0, 0.3), 120, 3);
  return f;
}

Family tower() {
  // 0.9 m square and 3 m high, in 48 stones.
  Family f = structure("tower", glm::dvec3(0.9, 3.0, 0.9), 48, 4);
  return f;
}

}  // namespace

std::string controller_type(const Family& f) {
  if (!f.class_prefix.empty()) return f.class_prefix + "_Controller";
  return f.cargo ? "PhysicsController_Cargo" : "PhysicsController";
}

std::string piece_type(const Family& f, int level) {
  const std::string tail = "_DL" + std::to_string(level);
  if (!f.class_prefix.empty()) return f.class_prefix + tail;
  return "PhysicsController" + tail + (level == 0 && f.cargo ? "_Cargo" : "");
}

std::string group_type(const Family& f, int level) {
  const std::string tail = "_DL" + std::to_string(level) + "_Master";
  return (f.class_prefix.empty() ? "PhysicsController" : f.class_prefix) + tail;
}

std::string object_name(const Family& f) {
  std::string name = f.folder;
  if (!name.empty() && name[0] >= 'a' && name[0] <= 'z')
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

std::vector<Family> make_families() {
  return {barrel(), cube(), egg(), wall(), tower()};
}

}  // namespace breakables
