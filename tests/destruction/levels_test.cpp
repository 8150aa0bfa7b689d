/*
 * Forces breaks on destructible props made by the fixture and checks how many pieces of each of
 * the four levels, from the whole object (DL0) to debris (DL3), are active afterwards. A test
 * fills a PropSetup, makes the prop, runs three frames, breaks the whole object and usually runs
 * more frames so that the break can pass down the levels. breakThoughLevel, on the prop or on a
 * single piece, sets how far it goes. Tests that loop over cases share one world, so they clear it
 * between cases or set the props apart.
 */
#include "destruction/pieces/physics_controller_dl0.h"
#include "destruction/pieces/physics_controller_dl1.h"
#include "destruction/pieces/physics_controller_dl2.h"
#include "destruction/pieces/physics_controller_dl3.h"
#include "tests/destruction/destruction_fixture.h"

namespace destruction::test {
namespace {

using Governor = FPSController_Singleton;

// Active pieces of each level.
struct Counts {
  size_t dl0, dl1, dl2, dl3;
  bool operator==(const Counts&) const = default;
};

// googletest finds this by argument-dependent lookup and prints the four counts when a comparison
// fails.
void PrintTo(const Counts& c, std::ostream* os) {
  *os << "{" << c.dl0 << ", " << c.dl1 << ", " << c.dl2 << ", " << c.dl3 << "}";
}

class LevelsTest : public DestructionTest {
 protected:
  // With no gravity nothing falls, so no landing can add a break to those the tests force.
  LevelsTest() { physics().set_gravity(engine::Vec3(0.0f)); }

  // Strong enough that no touch between the pieces breaks anything: only forced breaks do.
  static PropSetup forcedOnly() {
    PropSetup setup;
    setup.controllerFields = {{"DL1BreakStrength", 1000000},
                              {"DL2BreakStrength", 1000000},
                              {"DL3BreakStrength", 1000000}};
    return setup;
  }
  // The prop's first child must carry the level-0 component, as the result is dereferenced at
  // once.
  PhysicsController_DL0& whole(engine::Object* prop) {
    return *prop->child(0)->get_component<PhysicsController_DL0>();
  }
  Counts counts() {
    return {active<PhysicsController_DL0>().size(), active<PhysicsController_DL1>().size(),
            active<PhysicsController_DL2>().size(), active<PhysicsController_DL3>().size()};
  }
  // Writes the governor's rate through its reflected fields. The 100 in timeleft is far more than
  // the few frames a test runs afterwards, so the written rate stays in force meanwhile.
  void holdRate(float rate) {
    Governor& g = Governor::Instance(world);
    g.type()->field("frameRate")->set(&g, engine::Value::of_float(rate));
    g.type()->field("timeleft")->set(&g, engine::Value::of_float(100.0));
  }
};

TEST_F(LevelsTest, AForcedBreakStopsAtTheBreakThroughLevel) {
  struct Case {
    int level;
    Counts after;
  };
  // One level-1 group of two pieces, one level-2 group of two pieces with two debris each. The
  // level-2 stack holds one group per whole object, so the second level-1 piece to break finds
  // it empty and stays whole.
  for (const Case& c : {Case{0, {0, 2, 0, 0}}, Case{1, {0, 1, 2, 0}}, Case{2, {0, 1, 0, 4}}}) {
    // At level 0 the two level-1 pieces are the end. At level 1 one of them takes the only level-2
    // group and becomes two pieces. At level 2 those two become 2 x 2 = 4 debris, while the other
    // level-1 piece remains.
    PropSetup setup = forcedOnly();
    setup.controllerFields["breakThoughLevel"] = c.level;
    engine::Object* prop = makeProp(setup, {0.0f, 0.0f, 0.0f});
    frames(3);
    whole(prop).breakObject(true);
    frames(30);
    EXPECT_EQ(counts(), c.after) << "break-through level " << c.level;
    // counts() looks at the whole world, so anything left here would be added to the next case.
    for (engine::Object* root : world.roots()) world.destroy(*root);
    frames(1);
  }
  // One message each from the cases with levels 1 and 2; at level 0 no piece asks for a level-2
  // group.
  EXPECT_EQ(logCount("has no group left; the piece that needed it stays whole"), 2);
}

TEST_F(LevelsTest, AWholeObjectBreaksOnlyWhenItsNextLevelExistsAndItMayBreak) {
  struct Case {
    const char* what;
    json controller;
    json piece;
    bool breaks;
  };
  const Case cases[] = {
      {"all levels", json::object(), json::object(), true},
      {"level 1 disabled", {{"DL1Enabled", false}}, json::object(), false},
      {"breaking prevented", json::object(), {{"preventBreaking", true}}, false},
  };
  float x = 0.0f;
  for (const Case& c : cases) {
    PropSetup setup;
    setup.controllerFields = c.controller;
    setup.pieceFields = c.piece;
    // Set after the case's fields are copied in, since that assignment replaces the whole object.
    setup.pieceFields["playerCanBreak"] = true;
    engine::Object* prop = makeProp(setup, {x, 0.0f, 0.0f});
    frames(3);
    whole(prop).breakObject(true);
    // Both ways of breaking are tried, so a refused case shows that neither gets through. No frame
    // runs before the check: a broken whole is inactive as soon as the call returns.
    whole(prop).explodeObject();
    EXPECT_EQ(!prop->child(0)->active_self(), c.breaks) << c.what;
    // These props are not destroyed between cases, so each stands 10 units from the last, out of
    // reach of its pieces.
    x += 10.0f;
  }
}

TEST_F(LevelsTest, TheGovernorsBandDecidesWhichLevelsBreak) {
  struct Case {
    double frame;  // seconds
    Counts after;
  };
  // 10 frames per second: nothing breaks; 20: only the whole object; 50: all the way down.
  for (const Case& c :
       {Case{0.1, {1, 0, 0, 0}}, Case{0.05, {0, 2, 0, 0}}, Case{0.02, {0, 1, 0, 4}}}) {
    PropSetup setup = forcedOnly();
    setup.controllerFields["breakThoughLevel"] = 2;
    engine::Object* prop = makeProp(setup, {0.0f, 0.0f, 0.0f});
    // These frames already have the case's length, so the governor has seen that rate before the
    // break is asked for.
    frames(3, c.frame);
    whole(prop).breakObject(true);
    // Gives every rate about the same 0.6 s of game time, for example 30 frames of 0.02 s. The
    // cast drops any fraction.
    frames(static_cast<int>(0.6 / c.frame), c.frame);
    EXPECT_EQ(counts(), c.after) << "frames of " << c.frame << " s";
    // The governor too: a new one measures the new band from its first frame.
    for (engine::Object* root : world.roots()) world.destroy(*root);
    frames(1, c.frame);
  }
}

TEST_F(LevelsTest, TheRemovalStateClearsItsLevelsOnTheNextFrame) {
  struct Case {
    float rate;
    Counts after;
  };
  // Starting from {0, 2, 3, 2}: at 10 the level-1 pieces and the debris go and level 2 stays; at
  // 20 and 40 level 2 and the debris go; at 60 nothing does.
  for (const Case& c : {Case{10.0f, {0, 0, 3, 0}}, Case{40.0f, {0, 2, 0, 0}},
                        Case{20.0f, {0, 2, 0, 0}}, Case{60.0f, {0, 2, 3, 2}}}) {
    // Two level-1 groups: four level-1 pieces, two of which find a level-2 group.
    PropSetup setup = forcedOnly();
    setup.level1Templates = 2;
    setup.level2Templates = 2;
    setup.controllerFields["breakThoughLevel"] = 1;
    engine::Object* prop = makeProp(setup, {0.0f, 0.0f, 0.0f});
    frames(3);
    whole(prop).breakObject(true);
    frames(15);
    std::vector<PhysicsController_DL2*> smaller = active<PhysicsController_DL2>();
    ASSERT_EQ(smaller.size(), 4u);
    // The prop stops at level 1, so this one piece is let through to level 2 by hand. It turns
    // into two debris, leaving three of the four level-2 pieces.
    smaller[0]->breakThoughLevel = 2;
    smaller[0]->breakObject(true);
    frames(1);
    ASSERT_EQ(counts(), (Counts{0, 2, 3, 2}));
    holdRate(c.rate);
    frames(1);  // the pieces see the new state
    frames(1);  // and go at their removal test
    EXPECT_EQ(counts(), c.after) << "at " << c.rate << " frames per second";
    for (engine::Object* root : world.roots()) {
      // Roots that survive scene loads are kept here, unlike in the loops above, so the rate has
      // to be put back explicitly.
      if (!root->survives_scene_loads()) world.destroy(*root);
    }
    // At 60 nothing is cleared, so the next case's pieces last until its own rate is set.
    holdRate(60.0f);
    frames(1);
  }
}

TEST_F(LevelsTest, TheWholeMassIsSharedDownTheLevels) {
  PropSetup setup = forcedOnly();
  setup.wholeMass = 300.0f;
  setup.level1Templates = 3;
  setup.piecesPerLevel1Group = 2;
  setup.piecesPerLevel2Group = 1;
  setup.debrisPerLevel2Piece = 4;
  // Stops the break at level 1, so that all 3 x 2 = 6 pieces are there to weigh: 300 / 6 = 50
  // each.
  setup.controllerFields["breakThoughLevel"] = 0;
  engine::Object* prop = makeProp(setup, {0.0f, 0.0f, 0.0f});
  frames(3);
  whole(prop).breakObject(true);
  std::vector<PhysicsController_DL1*> pieces = active<PhysicsController_DL1>();
  ASSERT_EQ(pieces.size(), 6u);
  for (auto* p : pieces) {
    EXPECT_FLOAT_EQ(p->object().get_component<engine::RigidBody>()->mass, 50.0f);
  }

  // A level-2 piece of mass 2 with four debris gives each 0.5.
  frames(2);
  pieces[0]->breakThoughLevel = 2;
  pieces[0]->breakObject(true);
  std::vector<PhysicsController_DL2*> smaller = active<PhysicsController_DL2>();
  ASSERT_EQ(smaller.size(), 1u);
  // A round mass set by hand makes the expected share independent of what level 1 passed down.
  smaller[0]->object().get_component<engine::RigidBody>()->set_mass(2.0f);
  frames(3);
  smaller[0]->breakThoughLevel = 2;
  smaller[0]->breakObject(true);
  std::vector<PhysicsController_DL3*> debris = active<PhysicsController_DL3>();
  ASSERT_EQ(debris.size(), 4u);
  for (auto* d : debris) {
    EXPECT_FLOAT_EQ(d->object().get_component<engine::RigidBody>()->mass, 0.5f);
    EXPECT_EQ(d->object().parent(), nullptr);
    EXPECT_TRUE(d->Deleteable());
  }
}

TEST_F(LevelsTest, ASmallerPieceFreesTheDebrisItHoldsWhenItBreaksNotThoseItHeldAtLoad) {
  PropSetup setup = forcedOnly();
  setup.piecesPerLevel2Group = 1;
  setup.debrisPerLevel2Piece = 4;
  setup.controllerFields["breakThoughLevel"] = 1;
  engine::Object* prop = makeProp(setup, {0.0f, 0.0f, 0.0f});
  frames(3);
  whole(prop).breakObject(true);
  frames(3);
  active<PhysicsController_DL1>()[0]->breakObject(true);
  std::vector<PhysicsController_DL2*> smaller = active<PhysicsController_DL2>();
  ASSERT_EQ(smaller.size(), 1u);
  engine::Object& piece = smaller[0]->object();
  piece.get_component<engine::RigidBody>()->set_mass(2.0f);
  // After load the first debris is taken out and something that is no debris put in.
  engine::Object& taken = *piece.child(0);
  taken.set_parent(nullptr);
  engine::Object& stranger = world.create_object("Stranger", &piece);
  // Inactive like the debris, so the check below can tell whether the break switched it on.
  stranger.set_active(false);
  frames(3);
  smaller[0]->breakThoughLevel = 2;
  smaller[0]->breakObject(true);

  std::vector<PhysicsController_DL3*> debris = active<PhysicsController_DL3>();
  // Three of the original four are still children; the one taken out must stay inactive in the
  // scene.
  ASSERT_EQ(debris.size(), 3u);
  for (auto* d : debris) {
    EXPECT_NE(&d->object(), &taken);
    // The mass is shared among the four children the piece has now.
    EXPECT_FLOAT_EQ(d->object().get_component<engine::RigidBody>()->mass, 0.5f);
    EXPECT_TRUE(d->Deleteable());
  }
  EXPECT_FALSE(stranger.active_self());
  EXPECT_FALSE(taken.active_self());
}

TEST_F(LevelsTest, ASmallerPieceWithoutDebrisBreaksIntoNothing) {
  PropSetup setup = forcedOnly();
  setup.debrisPerLevel2Piece = 0;
  setup.controllerFields["breakThoughLevel"] = 2;
  engine::Object* prop = makeProp(setup, {0.0f, 0.0f, 0.0f});
  frames(3);
  whole(prop).breakObject(true);
  frames(30);
  // The level-1 piece left is the one that found no level-2 group. The other became two level-2
  // pieces, which broke without leaving anything.
  EXPECT_EQ(counts(), (Counts{0, 1, 0, 0}));
  EXPECT_TRUE(all<PhysicsController_DL2>().empty()) << "destroyed, not just deactivated";
}

TEST_F(LevelsTest, DebrisNeverBreaks) {
  PropSetup setup = forcedOnly();
  setup.controllerFields["breakThoughLevel"] = 2;
  engine::Object* prop = makeProp(setup, {0.0f, 0.0f, 0.0f});
  frames(3);
  whole(prop).breakObject(true);
  frames(30);
  std::vector<PhysicsController_DL3*> debris = active<PhysicsController_DL3>();
  ASSERT_FALSE(debris.empty());
  // Both calls must have no effect: no breaker is recorded and the piece stays active.
  debris[0]->breakObject(true);
  debris[0]->explodeObject();
  frames(1);
  EXPECT_FALSE(debris[0]->CanBreak());
  EXPECT_FALSE(debris[0]->_breaker);
  EXPECT_TRUE(debris[0]->object().active_self());
}

TEST_F(LevelsTest, PiecesLiveAsLongAsTheirPropSays) {
  PropSetup setup = forcedOnly();
  setup.controllerFields["breakThoughLevel"] = 0;
  setup.controllerFields["chunkLifetime"] = 1.0;
  engine::Object* prop = makeProp(setup, {0.0f, 0.0f, 0.0f});
  frames(3);
  // Read before the break; no frame passes until the removal time is checked, so the two clocks
  // agree.
  const double broke = now();
  whole(prop).breakObject(true);
  std::vector<PhysicsController_DL1*> pieces = active<PhysicsController_DL1>();
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_NEAR(pieces[0]->RemovalTime(), broke + 1.0, 1e-9);
  frames(45);  // 0.9 s
  EXPECT_EQ(active<PhysicsController_DL1>().size(), 2u);
  // Ten more frames of 0.02 s make 1.1 s, just past the lifetime of 1.0 s.
  frames(10);
  EXPECT_TRUE(active<PhysicsController_DL1>().empty());
  EXPECT_TRUE(prop->child(0)->get_component<PhysicsController_DL0>() != nullptr)
      << "the whole object never expires";
}

}  // namespace
}  // namespace destruction::test
