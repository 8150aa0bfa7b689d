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

// A piece made of `parts` given centred on azimuth 0, turned to azimuth `mid`: its own frame
// sits at its centre of mass and is turned by `mid`, so that pieces of one shape share meshes.
Piece turned_piece(int level, double mid, const std::vector<Solid>& parts, double mass) {
  const glm::dvec3 c = centroid(parts);
  Piece p;
  p.level = level;
  p.shape = PieceShape::Mesh;
  p.mass = mass;
  for (const Solid& part : parts) {
    p.meshes.push_back(translated(part, -c));
    p.solids.push_back(yawed_solid(part, mid));
  }
  p.placement.position = yawed(c, mid);
  p.placement.yaw = mid;
  return p;
}

// The wall of a hollow solid of revolution, `width` degrees centred on azimuth 0, between
// consecutive `heights`, as cells `slice` degrees wide: the convex parts of a wall piece.
std::vector<Solid> wall_cells(const Profile& outer, const std::vector<glm::dvec2>& cavity,
                              double width, const std::vector<double>& heights, double slice) {
  std::vector<Solid> cells;
  const int n = static_cast<int>(std::lround(width / slice));
  for (size_t k = 0; k + 1 < heights.size(); ++k) {
    for (int i = 0; i < n; ++i) {
      const double a0 = -width / 2.0 + slice * i;
      cells.push_back(shell_cell(outer, cavity, a0, a0 + slice, heights[k], heights[k + 1]));
    }
  }
  return cells;
}

// The value in [lo, hi] where the increasing function `f` crosses zero.
template <typename F>
double solve(double lo, double hi, F f) {
  for (int i = 0; i < 60; ++i) {
    const double mid = (lo + hi) / 2.0;
    (f(mid) < 0.0 ? lo : hi) = mid;
  }
  return (lo + hi) / 2.0;
}

// The base profile with surface rings at `cuts` as well.
Profile with_cuts(const Profile& base, std::initializer_list<double> cuts) {
  Profile p = base;
  for (double y : cuts) p.add_cut(y);
  return p;
}

std::vector<glm::dvec2> regular_polygon(double radius, double step_degrees) {
  std::vector<glm::dvec2> poly;
  for (double a = 0.0; a < 360.0 - 1e-9; a += step_degrees) {
    const glm::dvec3 p = yawed(glm::dvec3(radius, 0.0, 0.0), a);
    poly.emplace_back(p.x, p.z);
  }
  return poly;
}

// The cut of the convex polygon `poly` along `axis` between lo and hi (symmetric about 0 on
// that axis) into `n` strips of equal area.
std::vector<double> equal_area_cuts(const std::vector<glm::dvec2>& poly, int axis, double lo,
                                    double hi, int n) {
  const double total = area(clipped(poly, axis, lo, hi));
  std::vector<double> cuts = {lo};
  for (int i = 1; i < n; ++i) {
    cuts.push_back(
        solve(lo, hi, [&](double x) { return area(clipped(poly, axis, lo, x)) - total * i / n; }));
  }
  cuts.push_back(hi);
  return cuts;
}

Piece box_piece(int level, const glm::dvec3& lo, const glm::dvec3& hi, double mass) {
  Piece p;
  p.level = level;
  p.shape = PieceShape::Box;
  p.mass = mass;
  p.placement.position = (lo + hi) / 2.0;
  p.placement.scale = hi - lo;
  p.solids = {box_solid(lo, hi)};
  return p;
}

std::vector<double> uniform_rings(double bottom, double top, int intervals) {
  std::vector<double> rings;
  for (int i = 0; i <= intervals; ++i) rings.push_back(bottom + (top - bottom) * i / intervals);
  rings.back() = top;
  return rings;
}

// Whole barrel; 8 large pieces: six sections of the wall, each 60 degrees of it, and the two
// heads; each section into its 4 staves and each head into 4 boards; each stave into 3 lengths
// and each board into 3 bits. Staves are flat inside, so that each length of one is convex;
// the heads sit inside the staves' ends.
Family barrel() {
  // A wooden barrel with a bulge: 0.9 m high, 0.54 m across the ends, 0.64 m at the middle,
  // with staves 25 mm thick at the head and where they are cut.
  constexpr double kHeight = 0.9;
  constexpr double kEndRadius = 0.27;
  constexpr double kMidRadius = 0.32;
  constexpr double kWall = 0.025;
  constexpr double kStave = 15.0;
  constexpr double kSection = 60.0;
  constexpr double kMass = 48.0;
  Profile base;
  base.bottom = 0.0;
  base.top = kHeight;
  base.radius = [](double y) {
    const double t = (y - kHeight / 2.0) / (kHeight / 2.0);
    return kEndRadius + (kMidRadius - kEndRadius) * (1.0 - t * t);
  };
  base.rings = uniform_rings(0.0, kHeight, 8);
  base.step_degrees = kStave;

  // The staves' inside: straight up beside a head, then flat to each cut, so each length of a
  // stave bends outward once at most. The heads are as thick as it takes for each to weigh what
  // one section of wall weighs.
  auto cavity = [&](double head, double cut) {
    const double end = base.radius(head) - kWall;
    const double at_cut = base.radius(cut) - kWall;
    return std::vector<glm::dvec2>{
        {end, 0.0},    {end, head}, {at_cut, cut}, {at_cut, kHeight - cut}, {end, kHeight - head},
        {end, kHeight}};
  };
  auto stave_volume = [&](double head, double cut, double y0, double y1) {
    const Profile outer = with_cuts(base, {cut, kHeight - cut});
    return volume(shell_cell(outer, cavity(head, cut), -kStave / 2, kStave / 2, y0, y1));
  };
  double head = 0.03;
  double cut = kHeight / 3.0;
  for (int round = 0; round < 8; ++round) {
    // The middle length of a stave is as heavy as an end one.
    cut = solve(0.1, kHeight / 2.0 - 0.05, [&](double c) {
      return stave_volume(head, c, 0.0, c) - stave_volume(head, c, c, kHeight - c);
    });
    const double stave =
        stave_volume(head, cut, 0.0, cut) * 2.0 + stave_volume(head, cut, cut, kHeight - cut);
    const double section = stave * (kSection / kStave);
    head = section / area(regular_polygon(base.radius(head) - kWall, kStave));
  }
  const Profile outer = with_cuts(base, {cut, kHeight - cut});
  const std::vector<glm::dvec2> inside = cavity(head, cut);
  const std::vector<double> lengths = {0.0, cut, kHeight - cut, kHeight};

  Family f;
  f.whole = turned_piece(0, 0.0, {revolved_sector(outer, 360.0, 0.0, kHeight)}, kMass);
  for (int s = 0; s < 6; ++s) {
    const double mid = kSection / 2.0 + kSection * s;
    Piece section =
        turned_piece(1, mid, wall_cells(outer, inside, kSection, lengths, kStave), kMass / 8.0);
    for (int i = 0; i < 4; ++i) {
      const double stave_mid = mid - kSection / 2.0 + kStave * (i + 0.5);
      Piece stave = turned_piece(2, stave_mid, wall_cells(outer, inside, kStave, lengths, kStave),
                                 kMass / 32.0);
      for (size_t k = 0; k + 1 < lengths.size(); ++k) {
        stave.children.push_back(turned_piece(
            3, stave_mid, wall_cells(outer, inside, kStave, {lengths[k], lengths[k + 1]}, kStave),
            kMass / 96.0));
      }
      section.children.push_back(std::move(stave));
    }
    f.whole.children.push_back(std::move(section));
  }
  const std::vector<glm::dvec2> disc = regular_polygon(inside.front().x, kStave);
  const double reach = inside.front().x;
  const std::vector<double> boards = equal_area_cuts(disc, 0, -reach, reach, 4);
  for (const auto& [y0, y1] : {std::pair(0.0, head), std::pair(kHeight - head, kHeight)}) {
    Piece lid = turned_piece(1, 0.0, {prism(disc, y0, y1)}, kMass / 8.0);
    for (size_t b = 0; b + 1 < boards.size(); ++b) {
      const std::vector<glm::dvec2> board = clipped(disc, 0, boards[b], boards[b + 1]);
      Piece plank = turned_piece(2, 0.0, {prism(board, y0, y1)}, kMass / 32.0);
      const std::vector<double> bits = equal_area_cuts(board, 1, -reach, reach, 3);
      for (size_t i = 0; i + 1 < bits.size(); ++i) {
        plank.children.push_back(turned_piece(
            3, 0.0, {prism(clipped(board, 1, bits[i], bits[i + 1]), y0, y1)}, kMass / 96.0));
      }
      lid.children.push_back(std::move(plank));
    }
    f.whole.children.push_back(std::move(lid));
  }

  f.folder = "barrel";
  f.class_prefix = "Barrel";
  f.deepest_level = 3;
  f.cargo = true;
  f.outside_material = "destruction_barrel_wood";
  f.inside_material = "destruction_barrel_split";
  f.break_sounds = {"destruction_break_wood", "destruction_break_wood_2"};
  f.cargo_kinds = {
      {"cargo_apples", "BarrelApples", false, 0.24, 2.0, "destruction_cargo_apple"},
      {"cargo_crate", "BarrelCrate", true, 0.22, 3.0, "destruction_cargo_crate"},
  };
  return f;
}

// Whole egg; 8 large pieces: the shell in four quarters round each of two layers, split where
// the volume halves; each quarter into two halves of two bands, again of equal volume; each of
// those into three slivers. The inside of each sliver is one flat face, so that it is convex.
Family egg() {
  // A giant egg, 0.64 m tall: the round end below, the pointed end above; its shell 20 mm thick.
  constexpr double kRadius = 0.26;
  constexpr double kLow = 0.26;
  constexpr double kHigh = 0.38;
  constexpr double kHeight = kLow + kHigh;
  constexpr double kShell = 0.02;
  constexpr double kSliver = 15.0;
  constexpr double kMass = 4.8;
  Profile base;
  base.bottom = 0.0;
  base.top = kHeight;
  base.radius = [](double y) {
    const double t = (y - kLow) / (y < kLow ? kLow : kHigh);
    return kRadius * std::sqrt(std::max(0.0, 1.0 - t * t));
  };
  base.step_degrees = kSliver;
  // Rings evenly spaced in angle round each half's ellipse, so the tips are sampled finely.
  constexpr int kPerHalf = 4;
  for (int i = 0; i <= kPerHalf; ++i) {
    base.rings.push_back(kLow - kLow * std::cos(kPi / 2.0 * i / kPerHalf));
  }
  for (int i = kPerHalf - 1; i >= 0; --i) {
    base.rings.push_back(kLow + kHigh * std::cos(kPi / 2.0 * i / kPerHalf));
  }
  base.rings.front() = base.bottom;
  base.rings.back() = base.top;

  // The inside of the shell: an egg smaller by the shell's thickness, met at the cuts.
  auto inner_radius = [&](double y) {
    const double half = y < kLow ? kLow - kShell : kHigh - kShell;
    const double t = (y - kLow) / half;
    return (kRadius - kShell) * std::sqrt(std::max(0.0, 1.0 - t * t));
  };
  // cuts: the lower band's top, the layers' meeting, the upper band's bottom.
  auto cavity = [&](const double cuts[3]) {
    std::vector<glm::dvec2> outline = {{0.0, kShell}};
    for (int i = 0; i < 3; ++i) outline.emplace_back(inner_radius(cuts[i]), cuts[i]);
    outline.emplace_back(0.0, kHeight - kShell);
    return outline;
  };
  auto band_volume = [&](const double cuts[3], double y0, double y1) {
    const Profile outer = with_cuts(base, {cuts[0], cuts[1], cuts[2]});
    return volume(shell_cell(outer, cavity(cuts), -kSliver / 2, kSliver / 2, y0, y1));
  };
  double cuts[3];
  cuts[1] = base.equal_volume_split(0.0, kHeight);
  cuts[0] = base.equal_volume_split(0.0, cuts[1]);
  cuts[2] = base.equal_volume_split(cuts[1], kHeight);
  constexpr double kGap = 0.02;
  for (int round = 0; round < 8; ++round) {
    auto balance = [&](int which, double lo, double hi, double y0, double y1) {
      cuts[which] = solve(lo, hi, [&](double c) {
        double trial[3] = {cuts[0], cuts[1], cuts[2]};
        trial[which] = c;
        return band_volume(trial, y0, c) - band_volume(trial, c, y1);
      });
    };
    balance(0, kShell + kGap, cuts[1] - kGap, 0.0, cuts[1]);
    balance(2, cuts[1] + kGap, kHeight - kShell - kGap, cuts[1], kHeight);
    balance(1, cuts[0] + kGap, cuts[2] - kGap, 0.0, kHeight);
  }
  const Profile outer = with_cuts(base, {cuts[0], cuts[1], cuts[2]});
  const std::vector<glm::dvec2> inside = cavity(cuts);
  const double layers[2][3] = {{0.0, cuts[0], cuts[1]}, {cuts[1], cuts[2], kHeight}};

  Family f;
  f.whole = turned_piece(0, 0.0, {revolved_sector(outer, 360.0, 0.0, kHeight)}, kMass);
  for (const auto& layer : layers) {
    for (int q = 0; q < 4; ++q) {
      const double mid1 = 45.0 + 90.0 * q;
      Piece large = turned_piece(
          1, mid1, wall_cells(outer, inside, 90.0, {layer[0], layer[1], layer[2]}, kSliver),
          kMass / 8.0);
      for (int band = 0; band < 2; ++band) {
        const std::vector<double> heights = {layer[band], layer[band + 1]};
        for (int side : {-1, 1}) {
          const double mid2 = mid1 + 22.5 * side;
          Piece small = turned_piece(2, mid2, wall_cells(outer, inside, 45.0, heights, kSliver),
                                     kMass / 32.0);
          for (int t : {-1, 0, 1}) {
            small.children.push_back(
                turned_piece(3, mid2 + kSliver * t,
                             wall_cells(outer, inside, kSliver, heights, kSliver), kMass / 96.0));
          }
          large.children.push_back(std::move(small));
        }
      }
      f.whole.children.push_back(std::move(large));
    }
  }

  f.folder = "egg";
  f.class_prefix = "Egg";
  f.deepest_level = 3;
  f.cargo = true;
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
