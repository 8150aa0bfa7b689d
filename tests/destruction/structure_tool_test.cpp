// make_breakables --structure: bonds are written between pieces that share a face, with the
// face's area, and only those; anchors where pieces rest on the ground or on a static object
// given with --anchor-to; the faces of simple shapes are measured right; what cannot be is
// refused with one line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "tests/destruction/tool_fixture.h"
#include "tools/make_breakables/bonds.h"
#include "tools/make_breakables/geometry.h"

namespace destruction::test {
namespace {

using breakables::Polytope;
using nlohmann::json;

Polytope box(const glm::dvec3& lo, const glm::dvec3& hi) {
  return *breakables::polytope_of_solid(breakables::box_solid(lo, hi));
}

TEST(SharedFaces, AreMeasuredWhereTwoPiecesMeetFaceToFaceAndNowhereElse) {
  const Polytope a = box({0, 0, 0}, {1, 1, 1});
  struct Case {
    const char* what;
    Polytope other;
    double area;
  };
  const Case cases[] = {
      {"the whole face", box({1, 0, 0}, {2, 1, 1}), 1.0},
      {"a face overlapping half of it", box({1, 0.5, 0}, {2, 1.5, 1}), 0.5},
      {"a smaller face inside it", box({0.2, 1, 0.3}, {0.6, 1.4, 0.8}), 0.4 * 0.5},
      {"from below", box({-0.5, -1, -0.5}, {0.5, 0, 0.5}), 0.25},
      {"along an edge only", box({1, 1, 0}, {2, 2, 1}), 0.0},
      {"at a corner only", box({1, 1, 1}, {2, 2, 2}), 0.0},
      {"a hair apart", box({1.001, 0, 0}, {2, 1, 1}), 0.0},
      {"overlapping, not touching face to face", box({0.5, 0.5, 0.5}, {2, 2, 2}), 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(breakables::shared_area(a, c.other), c.area, 1e-9) << c.what;
    EXPECT_NEAR(breakables::shared_area(c.other, a), c.area, 1e-9) << c.what << ", turned round";
  }
}

TEST(SharedFaces, AnchorsAreWherePiecesRestOnTheGround) {
  const Polytope low = box({0, 0, 0}, {1, 0.5, 2});
  const Polytope raised = box({2, 0.1, 0}, {3, 0.5, 1});
  const std::vector<breakables::Anchor> anchors =
      breakables::anchors_on({&low, &raised}, {breakables::ground()});
  ASSERT_EQ(anchors.size(), 1u);
  EXPECT_EQ(anchors[0].piece, 0);
  EXPECT_NEAR(anchors[0].area, 2.0, 1e-9);
}

// The tool itself on a mesh file, with the prop it wrote read back.
class StructureTool : public ::testing::Test {
 protected:
  ToolRun cut(const std::vector<Shape>& shapes, const std::string& options) {
    write_obj(t.mesh("shape.obj"), shapes);
    return run_tool(t, "--mesh '" + t.mesh("shape.obj").string() + "' --name slab " + options +
                           " --content '" + t.content().string() + "'");
  }
  json prop() const {
    return json::parse(read_text(t.content() / "templates/destruction/slab.json"));
  }
  static const json& bondsOf(const json& prop) {
    for (const json& c : prop["components"]) {
      if (c["type"] == "StructureBonds") return c;
    }
    static const json none;
    return none;
  }
  // Where large piece k stands in the prop, read from its group.
  glm::dvec3 pieceAt(const json& prop, size_t k) const {
    const json& controller = prop["components"][0];
    const std::string group = controller["breakableChunks_DL1"][k];
    const json g = json::parse(read_text(t.content() / group));
    const json& p = g["children"][0]["position"];
    const json& whole = prop["children"][0]["position"];
    return {p[0].get<double>() + whole[0].get<double>(),
            p[1].get<double>() + whole[1].get<double>(),
            p[2].get<double>() + whole[2].get<double>()};
  }

  TempContent t;
};

TEST_F(StructureTool, ABoxCutInTwoIsOneBondOfTheCutFaceAndTwoAnchorsOnTheGround) {
  // 1 m long, 0.4 high, 0.5 deep: its two even halves meet on a face 0.4 x 0.5 across the length.
  const ToolRun r = cut({block({-0.5, 0, -0.25}, {0.5, 0.4, 0.25})}, "--cells 2 --structure");
  ASSERT_EQ(r.status, 0) << r.err;
  const json p = prop();
  const json& s = bondsOf(p);
  ASSERT_TRUE(s.is_object()) << "a structure carries its bonds";
  ASSERT_EQ(s["bondPieceA"].size(), 1u);
  EXPECT_EQ(s["bondPieceA"][0], 0);
  EXPECT_EQ(s["bondPieceB"][0], 1);
  EXPECT_NEAR(s["bondArea"][0].get<double>(), 0.2, 1e-3);
  ASSERT_EQ(s["anchorPieces"].size(), 2u);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(s["anchorPieces"][k], k);
    EXPECT_NEAR(s["anchorArea"][k].get<double>(), 0.25, 1e-3) << "half the base";
  }
  // The whole stands kinematic; the large pieces collide as their hulls when they stand.
  EXPECT_TRUE(p["children"][0]["components"][1]["is_kinematic"].get<bool>());
}

TEST_F(StructureTool, BondsOnlyPiecesThatShareAFace) {
  // A bar 2 m long cut in four: slabs one after another along it, each bonded to the next only.
  const ToolRun r = cut({block({-1, 0, -0.125}, {1, 0.25, 0.125})}, "--cells 4 --structure");
  ASSERT_EQ(r.status, 0) << r.err;
  const json p = prop();
  const json& s = bondsOf(p);
  std::vector<std::pair<double, int>> order;
  for (size_t k = 0; k < 4; ++k) order.push_back({pieceAt(p, k).x, static_cast<int>(k)});
  std::sort(order.begin(), order.end());
  std::set<std::pair<int, int>> neighbours;
  for (size_t i = 0; i + 1 < order.size(); ++i) {
    neighbours.insert(std::minmax(order[i].second, order[i + 1].second));
  }
  std::set<std::pair<int, int>> bonded;
  for (size_t i = 0; i < s["bondPieceA"].size(); ++i) {
    bonded.insert(std::minmax(s["bondPieceA"][i].get<int>(), s["bondPieceB"][i].get<int>()));
    EXPECT_NEAR(s["bondArea"][i].get<double>(), 0.0625, 2e-3) << "the bar's cross-section";
  }
  EXPECT_EQ(bonded, neighbours);
}

TEST_F(StructureTool, AnchorsOnAStaticObjectGivenBesideTheGround) {
  // A slab held 1 m up, resting on a beam under its left half only.
  write_obj(t.mesh("beam.obj"), {block({-0.5, 0.8, -0.25}, {0, 1, 0.25})});
  const ToolRun r = cut({block({-0.5, 1, -0.25}, {0.5, 1.2, 0.25})},
                        "--cells 2 --structure --anchor-to '" + t.mesh("beam.obj").string() + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  const json p = prop();
  const json& s = bondsOf(p);
  ASSERT_EQ(s["anchorPieces"].size(), 1u) << "only the half over the beam";
  const int held = s["anchorPieces"][0];
  EXPECT_LT(pieceAt(p, static_cast<size_t>(held)).x, 0.0);
  EXPECT_NEAR(s["anchorArea"][0].get<double>(), 0.25, 1e-3);
}

TEST_F(StructureTool, WithoutStructureNoBondsAreWritten) {
  const ToolRun r = cut({block({-0.5, 0, -0.25}, {0.5, 0.4, 0.25})}, "--cells 2");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(bondsOf(prop()).is_object());
}

struct StructureRefusal {
  const char* name;
  std::string options;
  const char* error;
};

TEST_F(StructureTool, RefusesWhatItCannotMakeWithOneLine) {
  const StructureRefusal refusals[] = {
      {"anchor without structure", "--cells 2 --anchor-to beam.obj",
       "--anchor-to is for a structure: give --structure too"},
      {"missing support", "--cells 2 --structure --anchor-to '" + t.mesh("none.obj").string() + "'",
       "--anchor-to: "},
      {"too many stones", "--cells 257 --structure",
       "257 is more than the 256 cells a piece may break into"},
      {"a plain prop's limit", "--cells 65", "(a --structure may have up to 256 large pieces)"},
  };
  for (const StructureRefusal& c : refusals) {
    const ToolRun r = cut({block({-0.5, 0, -0.25}, {0.5, 0.4, 0.25})}, c.options);
    EXPECT_NE(r.status, 0) << c.name;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
    EXPECT_FALSE(tool_fs::exists(t.content() / "templates/destruction/slab.json")) << c.name;
  }
}

}  // namespace
}  // namespace destruction::test
