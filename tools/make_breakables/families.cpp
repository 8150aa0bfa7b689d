#include "tools/make_breakables/families.h"

#include <algorithm>
#include <cmath>

namespace breakables {
namespace {

constexpr double kPi = 3.14159265358979323846;

Solid yawed_solid(const Solid& s, double degrees) {
  Solid out = s;
  for (glm::dvec3& p : out.vertices) p = yawed(p, degrees);
  return out;
}

// The sector of the profile's solid centred on azimuth `mid`, as a piece whose own frame sits
// at its centre of mass and is turned by `mid`: the sectors of one width and height band are
// then one mesh.
Piece sector_piece(const Profile& profile, int level, double mid, double width, double y0,
                   double y1, double mass) {
  const Solid canonical = revolved_sector(profile, width, y0, y1);
  const glm::dvec3 c = centroid(canonical);
  Piece p;
  p.level = level;
  p.shape = PieceShape::Mesh;
  p.mass = mass;
  p.mesh = translated(canonical, -c);
  p.placement.position = yawed(c, mid);
  p.placement.yaw = mid;
  p.solid = yawed_solid(canonical, mid);
  return p;
}

// Whole object; 8 large pieces: four quarters of each of two layers split where the volume
// halves; each quarter into two halves of two bands, again of equal volume; each of those into
// three slivers, like the staves of a barrel.
Piece revolved_tree(Profile& profile, double mass, int deepest_level) {
  const double layer_cut = profile.equal_volume_split(profile.bottom, profile.top);
  const double layers[2][2] = {{profile.bottom, layer_cut}, {layer_cut, profile.top}};
  double band_cut[2];
  profile.add_cut(layer_cut);
  for (int l = 0; l < 2; ++l) {
    band_cut[l] = profile.equal_volume_split(layers[l][0], layers[l][1]);
    profile.add_cut(band_cut[l]);
  }

  Piece whole = sector_piece(profile, 0, 0.0, 360.0, profile.bottom, profile.top, mass);
  for (int l = 0; l < 2; ++l) {
    for (int q = 0; q < 4; ++q) {
      const double mid1 = 45.0 + 90.0 * q;
      Piece large = sector_piece(profile, 1, mid1, 90.0, layers[l][0], layers[l][1], mass / 8.0);
      if (deepest_level >= 2) {
        const double bands[2][2] = {{layers[l][0], band_cut[l]}, {band_cut[l], layers[l][1]}};
        for (const auto& band : bands) {
          for (int side : {-1, 1}) {
            const double mid2 = mid1 + 22.5 * side;
            Piece small = sector_piece(profile, 2, mid2, 45.0, band[0], band[1], mass / 32.0);
            if (deepest_level >= 3) {
              for (int t : {-1, 0, 1}) {
                small.children.push_back(
                    sector_piece(profile, 3, mid2 + 15.0 * t, 15.0, band[0], band[1], mass / 96.0));
              }
            }
            large.children.push_back(std::move(small));
          }
        }
      }
      whole.children.push_back(std::move(large));
    }
  }
  return whole;
}

Piece box_piece(int level, const glm::dvec3& lo, const glm::dvec3& hi, double mass) {
  Piece p;
  p.level = level;
  p.shape = PieceShape::Box;
  p.mass = mass;
  p.placement.position = (lo + hi) / 2.0;
  p.placement.scale = hi - lo;
  p.solid = box_solid(lo, hi);
  return p;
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

  Family f;
  f.folder = "barrel";
  f.class_prefix = "Barrel";
  f.deepest_level = 3;
  f.cargo = true;
  f.whole = revolved_tree(profile, 48.0, 3);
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
  f.whole = revolved_tree(profile, 4.8, 3);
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
  f.whole = box_piece(0, glm::dvec3(-kSide / 2, 0.0, -kSide / 2),
                      glm::dvec3(kSide / 2, kSide, kSide / 2), 8.0);
  const double h = kSide / 2.0;
  for (int y = 0; y < 2; ++y) {
    for (int z = 0; z < 2; ++z) {
      for (int x = 0; x < 2; ++x) {
        const glm::dvec3 lo(-h + h * x, h * y, -h + h * z);
        f.whole.children.push_back(box_piece(1, lo, lo + glm::dvec3(h), 1.0));
      }
    }
  }
  f.outside_material = "destruction_cube_paint";
  f.inside_material = "destruction_cube_core";
  f.break_sounds = {"destruction_break_wood"};
  f.shrink_colliders = true;
  return f;
}

}  // namespace

Placement relative(const Placement& parent, const Placement& child) {
  Placement out;
  out.position = yawed(child.position - parent.position, -parent.yaw) / parent.scale;
  out.yaw = child.yaw - parent.yaw;
  out.scale = child.scale / parent.scale;
  return out;
}

std::vector<Family> make_families() {
  return {barrel(), cube(), egg()};
}

void count_levels(const Piece& p, int counts[4]) {
  if (p.level >= 0 && p.level < 4) ++counts[p.level];
  for (const Piece& c : p.children) count_levels(c, counts);
}

}  // namespace breakables
