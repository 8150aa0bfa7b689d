// Structures on supports, in the real physics: a shot breaks the bonds within its reach and only
// those, pieces that lose their way to an anchor fall with their island as one body while the
// rest stands, an island that is hit again comes apart, and bad bonds are one content error.

#include <algorithm>
#include <set>

#include "destruction/control/projectile.h"
#include "tests/destruction/structure_fixture.h"
#include "tests/support/case_names.h"

namespace destruction::test {
namespace {

using State = StructureBonds::PieceState;

// The bonds whose centre lies within `radius` of `point`, in the grid's own numbering.
std::set<int> bondsNear(const StructureBonds& s, const std::vector<engine::Vec3>& centres,
                        const engine::Vec3& point, float radius) {
  std::set<int> out;
  for (int i = 0; i < s.BondCount(); ++i) {
    const engine::Vec3 c = 0.5f * (centres[static_cast<size_t>(s.bondPieceA[i])] +
                                   centres[static_cast<size_t>(s.bondPieceB[i])]);
    if (glm::length(c - point) < radius) out.insert(i);
  }
  return out;
}

std::set<int> brokenBonds(const StructureBonds& s) {
  std::set<int> out;
  for (int i = 0; i < s.BondCount(); ++i) {
    if (s.BondBroken(i)) out.insert(i);
  }
  return out;
}

std::vector<engine::Vec3> piecePositions(const StructureBonds& s) {
  std::vector<engine::Vec3> out;
  for (int p = 0; p < s.PieceCount(); ++p) out.push_back(s.Piece(p)->object().position());
  return out;
}

TEST_F(StructureTest, LoadsWithEveryPieceWaitingAndTheWholeStanding) {
  Grid g;
  engine::Object* wall = makeGrid(g);
  ASSERT_NE(wall, nullptr);
  settleIn();
  StructureBonds& s = structureOf(*wall);
  ASSERT_TRUE(s.Ready()) << world.content_error();
  EXPECT_EQ(s.PieceCount(), 20);
  EXPECT_EQ(s.BondCount(), 4 * 4 + 5 * 3);
  EXPECT_EQ(s.AnchorCount(), 5);
  EXPECT_EQ(s.CountIn(State::Waiting), 20);
  EXPECT_TRUE(wall->child(0)->active_self()) << "the whole stands until it is hit";
  EXPECT_EQ(s.FallingIslands(), 0);
}

TEST_F(StructureTest, AShotBreaksTheBondsWithinItsReachAndOnlyThose) {
  // A shot of force 400 against bonds of strength 160 reaches 0.3162 x sqrt(400 / 160) = 0.5,
  // and breaks them up to 0.3 from it.
  Grid g;
  g.structureFields = {{"bondStrength", 1000.0f}, {"impactReach", 0.3162f}, {"looseSpeed", 4.0f}};
  engine::Object* wall = makeGrid(g);
  settleIn();
  StructureBonds& s = structureOf(*wall);
  ASSERT_TRUE(s.Ready()) << world.content_error();
  std::vector<engine::Vec3> cells;
  for (int p = 0; p < s.PieceCount(); ++p) cells.push_back(engine::Vec3(0.0f));
  for (int y = 0; y < g.ny; ++y) {
    for (int x = 0; x < g.nx; ++x)
      cells[static_cast<size_t>(index(g, x, y, 0))] = centre(g, x, y, 0);
  }
  const engine::Vec3 aim = centre(g, 2, 2, 0) - engine::Vec3(0.0f, 0.0f, 0.5f * g.cell);
  shoot(aim - engine::Vec3(0.0f, 0.0f, 1.0f), {0.0f, 0.0f, 20.0f});
  frames(6);
  EXPECT_FALSE(wall->child(0)->active_self()) << "the whole broke";
  EXPECT_EQ(brokenBonds(s), bondsNear(s, cells, aim, 0.3f));
  EXPECT_EQ(bondsNear(s, cells, aim, 0.3f), bondsNear(s, cells, aim, 0.45f))
      << "no bond lies near the edge of the reach, so the test is sharp";
  EXPECT_EQ(s.StateOf(index(g, 2, 2, 0)), State::Loose) << "its four bonds all broke";
  EXPECT_EQ(s.CountIn(State::Standing), 19);
  EXPECT_EQ(s.CountIn(State::Falling), 0);

  // The loose piece was sent on the way the shot went; the rest stand where they stood.
  frames(50);
  const std::vector<engine::Vec3> after = piecePositions(s);
  for (int p = 0; p < s.PieceCount(); ++p) {
    if (p == index(g, 2, 2, 0)) {
      EXPECT_GT(after[static_cast<size_t>(p)].z, cells[static_cast<size_t>(p)].z + 0.2f);
    } else {
      EXPECT_LT(glm::length(after[static_cast<size_t>(p)] - cells[static_cast<size_t>(p)]), 1e-4f)
          << "piece " << p << " moved";
    }
  }

  // A second shot at a standing piece breaks the bonds around it in the same way.
  const engine::Vec3 corner = centre(g, 0, 3, 0) - engine::Vec3(0.0f, 0.0f, 0.5f * g.cell);
  const std::set<int> first = brokenBonds(s);
  shoot(corner - engine::Vec3(0.0f, 0.0f, 1.0f), {0.0f, 0.0f, 20.0f});
  frames(6);
  std::set<int> expected = first;
  for (int b : bondsNear(s, cells, corner, 0.3f)) expected.insert(b);
  EXPECT_EQ(brokenBonds(s), expected);
  EXPECT_EQ(s.StateOf(index(g, 0, 3, 0)), State::Loose);
  EXPECT_EQ(s.CountIn(State::Standing), 18);
}

TEST_F(StructureTest, AForcedBreakWithNoPlaceFreesEveryPieceAsAPlainPropWould) {
  Grid g;
  engine::Object* wall = makeGrid(g);
  settleIn();
  StructureBonds& s = structureOf(*wall);
  wall->child(0)->get_component<PhysicsController_Child>()->breakObject(true);
  frames(2);
  EXPECT_EQ(s.CountIn(State::Loose), 20);
  EXPECT_EQ(s.FallingIslands(), 0);
}

TEST_F(StructureTest, APieceCutOffFromEveryAnchorFallsWithItsIslandAsOneBodyWhileTheRestStands) {
  Grid g;
  g.nx = 4;
  g.ny = 3;
  // Anchored under the first two columns only; the other two reach out over the floor.
  g.structureFields = {{"bondStrength", 1000.0f},
                       {"impactReach", 0.3162f},
                       {"anchorPieces", {0, 1}},
                       {"anchorArea", {0.16f, 0.16f}}};
  engine::Object* wall = makeGrid(g, {0.0f, 1.0f, 0.0f});
  settleIn();
  StructureBonds& s = structureOf(*wall);
  ASSERT_TRUE(s.Ready()) << world.content_error();
  auto aimAt = [&](int y) {
    return engine::Vec3(0.0f, 1.0f, -0.5f * g.cell) +
           0.5f * (centre(g, 1, y, 0) + centre(g, 2, y, 0));
  };
  for (int y = 0; y < 2; ++y) {
    shoot(aimAt(y) - engine::Vec3(0.0f, 0.0f, 1.0f), {0.0f, 0.0f, 20.0f});
    frames(5);
    EXPECT_EQ(s.CountIn(State::Standing), 12) << "still held through the rows above";
    EXPECT_EQ(s.FallingIslands(), 0);
  }
  shoot(aimAt(2) - engine::Vec3(0.0f, 0.0f, 1.0f), {0.0f, 0.0f, 20.0f});
  frames(5);
  ASSERT_EQ(s.FallingIslands(), 1);
  std::vector<int> arm, stays;
  for (int y = 0; y < g.ny; ++y) {
    for (int x = 0; x < g.nx; ++x) (x < 2 ? stays : arm).push_back(index(g, x, y, 0));
  }
  engine::RigidBody* island = s.BodyOf(arm[0]);
  ASSERT_NE(island, nullptr);
  for (int p : arm) {
    EXPECT_EQ(s.StateOf(p), State::Falling) << "piece " << p;
    EXPECT_EQ(s.BodyOf(p), island) << "piece " << p << " falls with the others, as one body";
  }
  for (int p : stays) EXPECT_EQ(s.StateOf(p), State::Standing) << "piece " << p;

  const std::vector<engine::Vec3> start = piecePositions(s);
  frames(20);
  const std::vector<engine::Vec3> falling = piecePositions(s);
  for (int p : arm) {
    EXPECT_LT(falling[static_cast<size_t>(p)].y, start[static_cast<size_t>(p)].y - 0.2f)
        << "piece " << p << " falls";
    // One body: the pieces keep their distances to each other as they fall.
    EXPECT_NEAR(glm::length(falling[static_cast<size_t>(p)] - falling[static_cast<size_t>(arm[0])]),
                glm::length(start[static_cast<size_t>(p)] - start[static_cast<size_t>(arm[0])]),
                1e-3f);
  }
  for (int p : stays) {
    EXPECT_LT(glm::length(falling[static_cast<size_t>(p)] - start[static_cast<size_t>(p)]), 1e-4f);
  }
}

TEST_F(StructureTest, AnIslandThatIsHitAgainComesApart) {
  // A column standing on one anchor: a blast at its foot frees the foot and the rest falls as one.
  Grid g;
  g.nx = 1;
  g.ny = 6;
  g.structureFields = {
      {"explosionDamage", 1000.0f}, {"explosionReach", 0.6f}, {"impactReach", 0.5f}};
  engine::Object* tower = makeGrid(g);
  settleIn();
  StructureBonds& s = structureOf(*tower);
  ASSERT_TRUE(s.Ready()) << world.content_error();
  auto* whole = tower->child(0)->get_component<PhysicsController_Child>();
  whole->explodeObjectAt(centre(g, 0, 0, 0) - engine::Vec3(0.0f, 0.0f, 0.3f));
  frames(2);
  EXPECT_EQ(s.StateOf(0), State::Loose);
  ASSERT_EQ(s.FallingIslands(), 1);
  for (int p = 1; p < 6; ++p) EXPECT_EQ(s.StateOf(p), State::Falling);
  // It lands on the floor, too softly to come apart.
  frames(60);
  EXPECT_EQ(s.FallingIslands(), 1);
  EXPECT_EQ(s.CountIn(State::Falling), 5);

  // A hard shot at its middle breaks it where it strikes.
  const engine::Vec3 middle = s.Piece(3)->object().position();
  shoot(middle - engine::Vec3(0.0f, 0.0f, 1.5f), {0.0f, 0.0f, 25.0f}, 2.0f);
  frames(10);
  EXPECT_GT(s.CountIn(State::Loose), 1) << "the struck piece comes loose";
  EXPECT_EQ(s.StateOf(3), State::Loose);
  EXPECT_LT(s.CountIn(State::Falling), 5);
}

TEST_F(StructureTest, AnchorsHoldAWallWhoseMiddleIsShotOut) {
  Grid g;
  g.nx = 7;
  g.ny = 5;
  // Bonds of strength 320 break up to 0.672 from a blast of 2000 at a reach of 0.8: the piece at
  // the blast and the four round it.
  g.structureFields = {{"explosionDamage", 2000.0f}, {"explosionReach", 0.8f}};
  engine::Object* wall = makeGrid(g);
  settleIn();
  StructureBonds& s = structureOf(*wall);
  ASSERT_TRUE(s.Ready()) << world.content_error();
  auto* whole = wall->child(0)->get_component<PhysicsController_Child>();
  whole->explodeObjectAt(centre(g, 3, 2, 0) - engine::Vec3(0.0f, 0.0f, 0.5f * g.cell));
  frames(2);
  for (auto [x, y] : {std::pair{3, 2}, {2, 2}, {4, 2}, {3, 1}, {3, 3}}) {
    EXPECT_EQ(s.StateOf(index(g, x, y, 0)), State::Loose) << x << ", " << y;
  }
  ASSERT_EQ(s.CountIn(State::Loose), 5) << "the middle is out";
  EXPECT_EQ(s.FallingIslands(), 0) << "everything left reaches the ground round the hole";
  const std::vector<engine::Vec3> start = piecePositions(s);
  frames(100);
  const std::vector<engine::Vec3> later = piecePositions(s);
  for (int x = 0; x < g.nx; ++x) {
    const int top = index(g, x, g.ny - 1, 0);
    EXPECT_EQ(s.StateOf(top), State::Standing) << "top row, column " << x;
    EXPECT_LT(glm::length(later[static_cast<size_t>(top)] - start[static_cast<size_t>(top)]),
              1e-4f);
  }
}

TEST_F(StructureTest, AnExplosiveShotBlowsTheWholeApartWhereItStrikes) {
  // The whole's collider is older than the shot's, so the whole hears the contact first and
  // breaks by it; the blast must still go off where the shot struck.
  Grid g;
  g.nx = 7;
  g.ny = 5;
  g.structureFields = {{"explosionDamage", 2000.0f}, {"explosionReach", 0.8f}};
  engine::Object* wall = makeGrid(g);
  settleIn();
  StructureBonds& s = structureOf(*wall);
  engine::Object& shot = shoot(centre(g, 3, 2, 0) - engine::Vec3(0.0f, 0.0f, 1.2f), {0, 0, 20.0f});
  world.add_component<projectile_Explosive>(shot);
  frames(6);
  EXPECT_FALSE(shot.active_self()) << "the shot went back at once";
  EXPECT_FALSE(wall->child(0)->get_component<PhysicsController_Child>()->_CanExplode);
  for (auto [x, y] : {std::pair{3, 2}, {2, 2}, {4, 2}, {3, 1}, {3, 3}}) {
    EXPECT_EQ(s.StateOf(index(g, x, y, 0)), State::Loose) << x << ", " << y << ": the blast's";
  }
  EXPECT_EQ(s.CountIn(State::Loose), 5);
}

struct BadStructure {
  const char* name;
  json fields;
  const char* error;
};
void PrintTo(const BadStructure& c, std::ostream* os) {
  *os << c.name;
}

class BadStructureTest : public StructureTest,
                         public ::testing::WithParamInterface<BadStructure> {};

TEST_P(BadStructureTest, IsOneContentErrorAndTheWallBreaksAsAPlainProp) {
  Grid g;
  g.nx = 2;
  g.ny = 2;
  g.structureFields = GetParam().fields;
  engine::Object* wall = makeGrid(g);
  const std::string error = world.content_error();
  EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
  EXPECT_EQ(logCount("content error"), 1);
  if (!wall) return;  // the loader refused it
  StructureBonds& s = structureOf(*wall);
  EXPECT_FALSE(s.Ready());
  settleIn();
  wall->child(0)->get_component<PhysicsController_Child>()->breakObject(true);
  frames(2);
  EXPECT_EQ(active<PhysicsController_Child>().size(), 4u) << "its four pieces, all loose";
}

INSTANTIATE_TEST_SUITE_P(
    Structures, BadStructureTest,
    ::testing::Values(
        BadStructure{"BondToAMissingPiece",
                     {{"bondPieceA", {0}}, {"bondPieceB", {9}}, {"bondArea", {0.16f}}},
                     "StructureBonds.bondPieceB[0]: 9 names no piece: the prop has 4 level-1"},
        BadStructure{"NegativeArea",
                     {{"bondPieceA", {0}}, {"bondPieceB", {1}}, {"bondArea", {-0.1f}}},
                     "StructureBonds.bondArea[0]: expected a number above 0, found -0.1"},
        BadStructure{"BondWithoutArea",
                     {{"bondPieceA", {0, 1}}, {"bondPieceB", {1, 3}}, {"bondArea", {0.16f}}},
                     "bondPieceA, bondPieceB and bondArea: 2, 2 and 1 entries"},
        BadStructure{"AnchorOfAMissingPiece",
                     {{"anchorPieces", {4}}, {"anchorArea", {0.16f}}},
                     "StructureBonds.anchorPieces[0]: 4 names no piece"},
        BadStructure{"PieceBondedToItself",
                     {{"bondPieceA", {2}}, {"bondPieceB", {2}}, {"bondArea", {0.16f}}},
                     "piece 2 is bonded to itself"}),
    test_support::NameField());

}  // namespace
}  // namespace destruction::test
