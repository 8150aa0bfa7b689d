// make_breakables --mesh: a mesh written by the test is cut into a prop, whose pieces must fill
// the mesh exactly once at every level and share out its mass; the prop is loaded by the game
// and broken down its levels; and every kind of bad input is refused with one line and a
// failing status, without writing anything.

#include <sys/wait.h>

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "destruction/pieces/physics_controller_child.h"
#include "destruction/pieces/physics_controller_dl0.h"
#include "destruction/pieces/physics_controller_dl1.h"
#include "destruction/pieces/physics_controller_dl2.h"
#include "destruction/pieces/physics_controller_dl3.h"
#include "engine/content/loader.h"
#include "tests/destruction/destruction_fixture.h"
#include "tests/destruction/tool_fixture.h"
#include "tests/support/case_names.h"
#include "tools/make_breakables/breakable_content.h"
#include "tools/make_breakables/mesh_file.h"
#include "tools/make_breakables/mesh_prop.h"

namespace destruction::test {
namespace {

namespace fs = std::filesystem;
using breakables::Piece;
using breakables::Polytope;

// A gem: an octagonal prism 0.3 m high under an eight-sided point, standing on y = 0. Convex,
// with faces at many angles, none of them the axes'.
Shape gem(const glm::dvec3& at = glm::dvec3(0.0), double scale = 1.0) {
  // Vertices 0 to 7 are the bottom ring, 8 to 15 the upper ring and 16 the point; the faces below
  // rely on this order. The upper ring is narrower (0.25 against 0.3), so the sides lean inwards.
  Shape s;
  for (double y : {0.0, 0.3}) {
    for (int i = 0; i < 8; ++i) {
      // The offset of 0.3 of a step turns the ring so that no side faces along an axis.
      const double a = 2.0 * 3.14159265358979 * (i + 0.3) / 8.0;
      const double r = y == 0.0 ? 0.3 : 0.25;
      // The minus sign on z makes the ring run counterclockwise seen from above, which the corner
      // order of the faces needs to point outwards.
      s.vertices.push_back(at + scale * glm::dvec3(r * std::cos(a), y, -r * std::sin(a)));
    }
  }
  s.vertices.push_back(at + scale * glm::dvec3(0.02, 0.45, 0.01));
  std::vector<int> bottom;
  // The bottom is listed backwards so that its normal points down, out of the solid.
  for (int i = 7; i >= 0; --i) bottom.push_back(i);
  s.faces.push_back(bottom);
  for (int i = 0; i < 8; ++i) {
    const int j = (i + 1) % 8;
    s.faces.push_back({i, j, 8 + j, 8 + i});
    s.faces.push_back({8 + i, 8 + j, 16});
  }
  return s;
}

// An L, 0.2 m thick: closed, but not convex.
Shape ell() {
  // Vertices 0 to 5 are the outline at z = -0.1 and 6 to 11 the same outline at z = 0.1. Corner 3,
  // at (0.2, 0.2), is the inner one that makes the shape not convex.
  Shape s;
  const double outline[6][2] = {{0, 0}, {0.6, 0}, {0.6, 0.2}, {0.2, 0.2}, {0.2, 0.6}, {0, 0.6}};
  for (double z : {-0.1, 0.1}) {
    for (const auto& p : outline) s.vertices.emplace_back(p[0], p[1], z);
  }
  // The back face runs against the outline and the front face along it, so that both normals point
  // out of the solid.
  s.faces.push_back({5, 4, 3, 2, 1, 0});
  s.faces.push_back({6, 7, 8, 9, 10, 11});
  for (int i = 0; i < 6; ++i) s.faces.push_back({i, (i + 1) % 6, 6 + (i + 1) % 6, 6 + i});
  return s;
}

// Every piece of the tree by level.
void by_level(const Piece& p, std::vector<std::vector<const Piece*>>& out) {
  // The list only grows, so the recursion can meet the levels in any order. The pointers lead into
  // the caller's tree, which must outlive them and not be changed meanwhile.
  if (out.size() <= static_cast<size_t>(p.level)) out.resize(p.level + 1);
  out[p.level].push_back(&p);
  for (const Piece& c : p.children) by_level(c, out);
}

// Adds the parts up without looking for overlap, so the sum is the true volume only if they don't
// share space.
double volume_of(const std::vector<Polytope>& parts) {
  double v = 0.0;
  for (const Polytope& p : parts) v += p.volume();
  return v;
}

// Each level's pieces fill the object once: their volumes add up to its volume, and points
// drawn inside it are inside exactly one piece of the level.
void expect_levels_fill(const Piece& whole, double mesh_volume, int seed) {
  // Two checks are needed because a gap and an overlap of equal size would cancel out in the
  // volume sum; the points find both.
  std::vector<std::vector<const Piece*>> levels;
  by_level(whole, levels);
  // Starts inside out, so that the first part's bounds replace both corners.
  glm::dvec3 lo(1e9), hi(-1e9);
  for (const Polytope& part : whole.parts) {
    glm::dvec3 a, b;
    part.bounds(a, b);
    lo = glm::min(lo, a);
    hi = glm::max(hi, b);
  }
  // A fixed seed makes a failure repeatable. The generator runs on across the levels, so each is
  // tested with other points.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (size_t level = 0; level < levels.size(); ++level) {
    double sum = 0.0;
    for (const Piece* p : levels[level]) sum += volume_of(p->parts);
    EXPECT_NEAR(sum, mesh_volume, mesh_volume * 1e-5) << "level " << level;
    int tried = 0;
    int bad = 0;
    // Points are drawn in the bounding box and thrown away unless they lie in the object, until
    // 300 have counted. The object must therefore fill a fair share of its box, or this takes
    // long.
    while (tried < 300) {
      const glm::dvec3 x = lo + (hi - lo) * glm::dvec3(u(rng), u(rng), u(rng));
      bool in_object = false;
      // A positive margin asks for the point to lie at least that far inside, while the negative
      // one below accepts points just outside. A point on the object's skin is thus skipped, and
      // rounding at a cut can't make a point belong to no piece.
      for (const Polytope& part : whole.parts) in_object = in_object || part.contains(x, 1e-7);
      if (!in_object) continue;
      ++tried;
      int in = 0;
      for (const Piece* p : levels[level]) {
        // Counts parts rather than pieces, so a piece whose own parts overlap also shows up as
        // bad.
        for (const Polytope& part : p->parts) in += part.contains(x, -1e-7) ? 1 : 0;
      }
      bad += in == 1 ? 0 : 1;
    }
    EXPECT_EQ(bad, 0) << "level " << level << ": points in no piece or in more than one";
  }
}

// Children get equal shares whatever their volumes: 12 kg cut into 6, 3 and 2 gives 2 kg, then 2/3
// kg, then 1/3 kg. Recurses to the leaves, which have nothing to share.
void expect_mass_shared_out(const Piece& p) {
  if (p.children.empty()) return;
  double sum = 0.0;
  for (const Piece& c : p.children) {
    EXPECT_NEAR(c.mass, p.mass / p.children.size(), 1e-12) << "equal shares";
    sum += c.mass;
  }
  EXPECT_NEAR(sum, p.mass, p.mass * 1e-12);
  for (const Piece& c : p.children) expect_mass_shared_out(c);
}

// cells holds, level by level, how many pieces one piece breaks into. The name stays "gem"
// whatever mesh is given, so a test that writes another prop must set its own.
breakables::Options mesh_options(const TempContent& t, const fs::path& mesh,
                                 std::vector<int> cells) {
  breakables::Options o;
  o.content = t.content();
  o.mesh = mesh;
  o.name = "gem";
  o.seed = 7;
  o.cells = std::move(cells);
  o.mass = 12.0;
  return o;
}

TEST(MeshFracture, AConvexMeshIsCutIntoPiecesThatFillItOnceAtEveryLevel) {
  TempContent t;
  const Shape shape = gem();
  write_obj(t.mesh("gem.obj"), {shape});
  breakables::Family f;
  std::string error;
  ASSERT_TRUE(breakables::mesh_family(mesh_options(t, t.mesh("gem.obj"), {6, 3, 2}), f, error))
      << error;

  // The expected volume and area come from the shape itself, not from what the tool read back, so
  // an error in reading the file would show too.
  breakables::Solid triangles;
  triangles.vertices = shape.vertices;
  for (const auto& face : shape.faces) {
    // Splits each face into a fan of triangles from its first corner, which is valid because the
    // gem's faces are convex: a quad gives (0, 1, 2) and (0, 2, 3).
    for (size_t i = 1; i + 1 < face.size(); ++i) {
      triangles.indices.insert(triangles.indices.end(),
                               {static_cast<uint32_t>(face[0]), static_cast<uint32_t>(face[i]),
                                static_cast<uint32_t>(face[i + 1])});
    }
  }
  const double mesh_volume = breakables::volume(triangles);
  int counts[4] = {0, 0, 0, 0};
  breakables::count_levels(f.whole, counts);
  EXPECT_EQ(counts[0], 1);
  // Each count is the one above times the cells of its level: 6, then 6 x 3 = 18, then 18 x 2 =
  // 36.
  EXPECT_EQ(counts[1], 6);
  EXPECT_EQ(counts[2], 18);
  EXPECT_EQ(counts[3], 36);
  EXPECT_DOUBLE_EQ(f.whole.mass, 12.0);
  expect_mass_shared_out(f.whole);
  expect_levels_fill(f.whole, mesh_volume, 3);

  // The pieces' outer faces are the mesh's own: the object's surface that the pieces show adds
  // up to the mesh's area, and the cuts add faces only inside it.
  double mesh_area = 0.0;
  for (size_t i = 0; i + 2 < triangles.indices.size(); i += 3) {
    const glm::dvec3& a = triangles.vertices[triangles.indices[i]];
    mesh_area += 0.5 * glm::length(glm::cross(triangles.vertices[triangles.indices[i + 1]] - a,
                                              triangles.vertices[triangles.indices[i + 2]] - a));
  }
  std::vector<std::vector<const Piece*>> levels;
  by_level(f.whole, levels);
  // Level 0 is left out because the whole has no cuts.
  for (size_t level = 1; level < levels.size(); ++level) {
    double surface = 0.0;
    for (const Piece* p : levels[level]) {
      // Looking at parts[0] alone is enough here: a single convex mesh is one part, and so is each
      // piece cut from it.
      for (const breakables::Face& face : p->parts[0].faces) {
        // Faces made by a cut lie inside the object, so they don't belong to its surface.
        if (face.cut) continue;
        for (size_t i = 1; i + 1 < face.corners.size(); ++i) {
          const glm::dvec3& a = p->parts[0].vertices[face.corners[0]];
          surface += 0.5 * glm::length(glm::cross(p->parts[0].vertices[face.corners[i]] - a,
                                                  p->parts[0].vertices[face.corners[i + 1]] - a));
        }
      }
    }
    EXPECT_NEAR(surface, mesh_area, mesh_area * 1e-6) << "level " << level;
  }
}

TEST(MeshFracture, TheSameSeedCutsTheSamePiecesAndAnotherSeedOthers) {
  TempContent t;
  write_obj(t.mesh("gem.obj"), {gem()});
  // Everything but the seed is the same in each call, so any difference in the output comes from
  // the seed.
  auto cut = [&](uint32_t seed) {
    breakables::Options o = mesh_options(t, t.mesh("gem.obj"), {5, 2});
    o.seed = seed;
    breakables::Family f;
    std::string error;
    EXPECT_TRUE(breakables::mesh_family(o, f, error)) << error;
    return breakables::generate_content({f});
  };
  const breakables::GeneratedContent a = cut(1);
  const breakables::GeneratedContent b = cut(1);
  const breakables::GeneratedContent c = cut(2);
  EXPECT_EQ(a.files, b.files);
  EXPECT_EQ(a.meshes.dump(), b.meshes.dump());
  // Only the meshes are required to differ; nothing is asked of the template files for another
  // seed.
  EXPECT_NE(a.meshes.dump(), c.meshes.dump());
}

TEST(MeshFracture, AMeshOfSeparatePartsIsCutPartByPart) {
  TempContent t;
  // A slab on two blocks that touch it: three parts, the slab twice the blocks' volume.
  const std::vector<Shape> parts = {block({-0.5, 0.2, -0.2}, {0.5, 0.4, 0.2}),
                                    block({-0.5, 0.0, -0.2}, {-0.3, 0.2, 0.0}),
                                    block({0.3, 0.0, 0.0}, {0.5, 0.2, 0.2})};
  write_obj(t.mesh("bench.obj"), parts);
  std::vector<Polytope> read;
  std::string error;
  ASSERT_TRUE(breakables::read_convex_parts(t.mesh("bench.obj"), read, error)) << error;
  // The blocks touch the slab with whole faces and must still be read as parts of their own.
  ASSERT_EQ(read.size(), 3u);

  breakables::Family f;
  ASSERT_TRUE(breakables::mesh_family(mesh_options(t, t.mesh("bench.obj"), {6, 3}), f, error))
      << error;
  EXPECT_EQ(f.whole.parts.size(), 3u);
  EXPECT_EQ(f.whole.hulls.size(), 3u) << "the whole collides as its three parts";
  ASSERT_EQ(f.whole.children.size(), 6u);
  // Shared by volume: four for the slab, one for each block; no piece spans two parts.
  std::vector<int> pieces_in(read.size(), 0);
  for (const Piece& large : f.whole.children) {
    // A piece's centroid lies inside it, off the part's surface, so it tells clearly which part
    // the piece was cut from.
    const glm::dvec3 c = large.parts[0].centroid();
    int in = -1;
    for (size_t k = 0; k < read.size(); ++k) {
      if (read[k].contains(c)) in = static_cast<int>(k);
    }
    // Ends the test before -1 could be used as an index.
    ASSERT_GE(in, 0);
    ++pieces_in[in];
    for (const glm::dvec3& v : large.parts[0].vertices) {
      // Corners of a piece often lie exactly on the part's surface, so the margin has to be
      // lenient.
      EXPECT_TRUE(read[in].contains(v, -1e-7)) << "a piece of part " << in << " leaves it";
    }
  }
  // The slab is 1.0 x 0.2 x 0.4 = 0.08 in volume and each block 0.2 cubed = 0.008. By volume alone
  // the slab would get five of the six cells, but each part needs at least one, which leaves it
  // four. The order is the one in which the file lists the parts.
  EXPECT_EQ(pieces_in, (std::vector<int>{4, 1, 1}));
  expect_mass_shared_out(f.whole);
  expect_levels_fill(f.whole, volume_of(read), 5);
}

// The written prop in the game: loaded with the content folder, then broken all the way down.
class MeshPropInTheGame : public DestructionTest {};

TEST_F(MeshPropInTheGame, LoadsAndBreaksDownItsLevels) {
  TempContent t;
  write_obj(t.mesh("gem.obj"), {gem()});
  write_obj(t.mesh("bench.obj"), {block({-0.5, 0.2, -0.2}, {0.5, 0.4, 0.2}),
                                  block({-0.5, 0.0, -0.2}, {-0.3, 0.2, 0.0})});
  std::string error;
  for (const char* name : {"gem", "bench"}) {
    breakables::Options o = mesh_options(t, t.mesh(std::string(name) + ".obj"), {4, 3, 2});
    o.name = name;
    breakables::Family f;
    ASSERT_TRUE(breakables::mesh_family(o, f, error)) << error;
    // The props are written one at a time into the same folder, so the second write must leave the
    // first prop in place.
    ASSERT_TRUE(breakables::write_breakables(breakables::generate_content({f}), t.content(), error))
        << error;
  }
  ASSERT_TRUE(engine::content::load_content_folder(world, t.content(), error)) << error;
  // Unlike the level tests, this fixture keeps gravity, so the debris needs something to land on.
  floor();
  struct Case {
    const char* file;
    float x;
  };
  for (const Case& c : {Case{"templates/destruction/gem.json", -2.0f},
                        Case{"templates/destruction/bench.json", 2.0f}}) {
    engine::Object* prop =
        world.instantiate(c.file, {c.x, 0.0f, 0.0f}, engine::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    ASSERT_NE(prop, nullptr) << c.file << ": " << world.content_error();
    // Without a break-through level of 2 the forced break could stop before debris.
    prop->get_component<PhysicsController>()->breakThoughLevel = 2;
  }
  frames(3);
  std::vector<PhysicsController_DL0*> wholes = active<PhysicsController_DL0>();
  ASSERT_EQ(wholes.size(), 2u);
  for (PhysicsController_DL0* w : wholes) w->breakObject(true);
  frames(60);
  EXPECT_TRUE(active<PhysicsController_DL0>().empty());
  // Asks for all pieces, not just active ones: each large and middle piece must be gone, which
  // also means that none lacked a group to break into.
  EXPECT_TRUE(all<PhysicsController_DL1>().empty());
  EXPECT_TRUE(all<PhysicsController_DL2>().empty());
  // 4 x 3 x 2 debris from each prop, every one free in the scene.
  const std::vector<PhysicsController_DL3*> debris = active<PhysicsController_DL3>();
  EXPECT_EQ(debris.size(), 48u);
  for (PhysicsController_DL3* d : debris) EXPECT_EQ(d->object().parent(), nullptr);
  // Each bit of debris collides in Bullet as one convex hull, not as triangles.
  int hulls = 0;
  const btCollisionObjectArray& objects = physics().bullet().getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i) {
    // Skips the floor and anything else that doesn't move, leaving the debris.
    if (objects[i]->isStaticOrKinematicObject()) continue;
    const int type = objects[i]->getCollisionShape()->getShapeType();
    EXPECT_EQ(type, CUSTOM_POLYHEDRAL_SHAPE_TYPE);
    hulls += type == CUSTOM_POLYHEDRAL_SHAPE_TYPE ? 1 : 0;
  }
  // The loop above would pass with no bodies at all; the count proves that every bit of debris has
  // its own.
  EXPECT_EQ(hulls, 48);
  // Any log line with this prefix fails the test, so the pieces must load and break without a word
  // from the physics.
  for (const std::string& line : engine::Log::lines()) {
    EXPECT_EQ(line.find("physics:"), std::string::npos) << line;
  }
}

TEST(MeshFracture, CuttingAgainUnderTheSameNameReplacesTheOldPieces) {
  TempContent t;
  write_obj(t.mesh("gem.obj"), {gem()});
  std::string error;
  // The second cut has fewer large pieces and one level less, so both surplus groups and surplus
  // debris from the first must disappear.
  for (std::vector<int> cells : {std::vector<int>{8, 4, 3}, std::vector<int>{3, 2}}) {
    breakables::Family f;
    ASSERT_TRUE(breakables::mesh_family(mesh_options(t, t.mesh("gem.obj"), cells), f, error));
    ASSERT_TRUE(
        breakables::write_breakables(breakables::generate_content({f}), t.content(), error));
  }
  const fs::path folder = t.content() / "templates/destruction/gem";
  // There is one group for each of the three large pieces, numbered from 0, so 2 is the last. The
  // first cut had eight large pieces and would have left group 3 behind.
  EXPECT_TRUE(fs::exists(folder / "dl1_group_2.json"));
  EXPECT_FALSE(fs::exists(folder / "dl1_group_3.json"));
  const std::string meshes = read_text(t.content() / "meshes.json");
  EXPECT_EQ(meshes.find("destruction/gem/dl3_"), std::string::npos) << "no debris is left";
  // The other props' files and meshes are not the gem's to remove.
  EXPECT_TRUE(fs::exists(t.content() / "templates/destruction/barrel/dl1_group_0.json"));
  EXPECT_NE(meshes.find("destruction/barrel/dl3_"), std::string::npos);
}

// --- the command line --------------------------------------------------------------------------

TEST(MeshFractureCommandLine, CutsAMeshAndSaysWhatItWrote) {
  TempContent t;
  write_obj(t.mesh("gem.obj"), {gem()});
  const ToolRun r = run_tool(t, "--mesh '" + t.mesh("gem.obj").string() +
                                    "' --name gem --seed 3 --cells 8,4,3 --mass 20 --content '" +
                                    t.content().string() + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  // The counts multiply down the levels: 8, 8 x 4 = 32 and 32 x 3 = 96.
  EXPECT_NE(r.out.find("gem.json: 1 + 8 + 32 + 96 pieces, 20 kg"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(t.content() / "templates/destruction/gem.json"));
  EXPECT_EQ(run_tool(t, "--help").status, 0);
}

struct Refusal {
  const char* name;
  std::string args;  // MESH, CONTENT and FOLDER stand for the test's paths
  const char* says;
};

// Makes googletest name the case in a failure instead of dumping the struct's bytes.
void PrintTo(const Refusal& r, std::ostream* os) {
  *os << r.name;
}

class MeshRefusal : public ::testing::TestWithParam<Refusal> {};

// Every case gets the full set of input files and picks one through its arguments. Cases about an
// option use the good gem mesh, so that the option is the only reason to refuse.
TEST_P(MeshRefusal, IsOneLineAndAFailingStatusAndWritesNothing) {
  const Refusal& c = GetParam();
  TempContent t;
  write_obj(t.mesh("gem.obj"), {gem()});
  // The last argument leaves a hole in the gem. The case expects three edges with a face on one
  // side only, as one missing triangle gives.
  write_obj(t.mesh("open.obj"), {gem()}, 1);
  write_obj(t.mesh("ell.obj"), {ell()});
  // The blocks overlap from x = 0.2 to 0.4. Their centres, (0.2, 0.2, 0.2) and (0.4, 0.2, 0.2),
  // are the points the message must quote.
  write_obj(t.mesh("crossing.obj"),
            {block({0, 0, 0}, {0.4, 0.4, 0.4}), block({0.2, 0, 0}, {0.6, 0.4, 0.4})});
  std::ofstream(t.mesh("empty.obj")).close();
  // Vertices without a single face: the file can be read but holds no triangles.
  std::ofstream(t.mesh("points.obj")) << "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  std::ofstream(t.mesh("junk.ply")) << "ply\nthis is not a mesh at all\n";
  // Four corners of a square joined as a tetrahedron: closed, but it holds nothing.
  std::ofstream(t.mesh("flat.obj"))
      << "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 3 2\nf 1 2 4\nf 2 3 4\nf 3 1 4\n";
  // Three blocks standing apart, for the case that allows only two cells on the first level.
  write_obj(t.mesh("three.obj"),
            {block({0, 0, 0}, {0.2, 0.2, 0.2}), block({1, 0, 0}, {1.2, 0.2, 0.2}),
             block({2, 0, 0}, {2.2, 0.2, 0.2})});

  std::string args = c.args;
  // Replaces a placeholder with the quoted path, so that MESHES/gem.obj becomes '...'/gem.obj,
  // which the shell joins into one word. It searches from the start until the key is gone, so a
  // path must not contain the key itself.
  auto put = [&](const std::string& key, const std::string& value) {
    for (size_t at; (at = args.find(key)) != std::string::npos;) {
      args.replace(at, key.size(), "'" + value + "'");
    }
  };
  put("MESHES", t.mesh("").string());
  put("CONTENT", t.content().string());
  const std::string listing_before = read_text(t.content() / "meshes.json");
  // The test's own content folder is added unless the case names one, as the case with a folder
  // that doesn't exist does.
  const ToolRun r = run_tool(t, args + (c.args.find("--content") == std::string::npos
                                            ? " --content '" + t.content().string() + "'"
                                            : ""));
  EXPECT_GT(r.status, 0) << "a failing status, not a crash";
  // Searching backwards from position 0 can only match at the start, so this means "begins with".
  EXPECT_EQ(r.err.rfind("make_breakables: ", 0), 0u) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(t.content() / "templates/destruction/gem.json"));
  // Covers the cases that would write under another name, or under none, where the missing
  // gem.json proves nothing.
  EXPECT_EQ(read_text(t.content() / "meshes.json"), listing_before);
}

// A std::string rather than a character pointer, so that the cases can append their options with
// +.
const std::string kGem = "--name gem --mesh MESHES/gem.obj";

// The first field becomes part of the test's name, so it must be unique and made of letters,
// digits and underscores. The last is a fragment of the expected message: whoever rewords the
// tool's errors must change it here too. Some values sit just past a limit: 4294967296 is one more
// than a 32-bit seed can hold, and --cells 2,2,2,2 has one level too many. 64,64,64 would give 64
// + 4096 + 262144 pieces below the whole.
INSTANTIATE_TEST_SUITE_P(
    Inputs, MeshRefusal,
    ::testing::Values(
        Refusal{"missing_file", "--name gem --mesh MESHES/none.obj", "none.obj: no such file"},
        Refusal{"folder", "--name gem --mesh MESHES", "is a folder, not a mesh file"},
        Refusal{"empty_file", "--name gem --mesh MESHES/empty.obj", "empty.obj: is empty"},
        Refusal{"unreadable", "--name gem --mesh MESHES/junk.ply", "cannot be read as a mesh"},
        Refusal{"no_triangles", "--name gem --mesh MESHES/points.obj", "points.obj: "},
        Refusal{"flat", "--name gem --mesh MESHES/flat.obj", "encloses no volume"},
        Refusal{"open", "--name gem --mesh MESHES/open.obj",
                "the mesh is not closed: 3 edges have a face on one side only"},
        Refusal{"not_convex", "--name gem --mesh MESHES/ell.obj",
                "ell.obj: the mesh is not convex: the point"},
        Refusal{"parts_cross", "--name gem --mesh MESHES/crossing.obj",
                "part 1 of 2 (around (0.200, 0.200, 0.200)) and part 2 of 2 (around (0.400, "
                "0.200, 0.200)) pass into each other"},
        Refusal{"too_few_cells_for_the_parts", "--name gem --mesh MESHES/three.obj --cells 2",
                "3 separate parts, so its first level needs at least that many cells, not 2"},
        Refusal{"zero_cells", kGem + " --cells 0",
                "a piece must break into 2 cells or more, not 0"},
        Refusal{"cells_not_numbers", kGem + " --cells 8,x", "--cells \"8,x\": expected"},
        Refusal{"too_many_levels", kGem + " --cells 2,2,2,2", "expected one to three"},
        Refusal{"too_many_pieces", kGem + " --cells 64,64,64", "pieces in all"},
        Refusal{"negative_seed", kGem + " --seed -1", "--seed \"-1\": expected a whole number"},
        Refusal{"seed_too_big", kGem + " --seed 4294967296", "from 0 to 4294967295"},
        Refusal{"seed_not_a_number", kGem + " --seed seven", "--seed \"seven\""},
        Refusal{"zero_mass", kGem + " --mass 0", "--mass \"0\": expected kilograms"},
        Refusal{"mass_not_a_number", kGem + " --mass heavy", "--mass \"heavy\""},
        Refusal{"no_name", "--mesh MESHES/gem.obj", "--mesh needs --name"},
        Refusal{"name_a_path", "--name ../gem --mesh MESHES/gem.obj", "--name \"../gem\""},
        Refusal{"name_taken", "--name barrel --mesh MESHES/gem.obj", "taken by the tool's own"},
        Refusal{"unknown_material", kGem + " --inside-material chalk",
                "--inside-material \"chalk\": "},
        Refusal{"name_without_mesh", "--name gem", "--name is for cutting a mesh"},
        Refusal{"unknown_option", kGem + " --colour red", "unknown option \"--colour\""},
        Refusal{"missing_value", kGem + " --seed", "--seed needs a value"},
        Refusal{"no_content_folder", kGem + " --content CONTENT/none", "no such folder"}),
    test_support::NameField());

}  // namespace
}  // namespace destruction::test
