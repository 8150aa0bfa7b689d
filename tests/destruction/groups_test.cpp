/*
 * Breaks a whole object by force and checks what its level-1 group does with its pieces: it shares
 * out the mass, leaves the pieces free in the scene, hands down the prop's settings and shrinks
 * their colliders, which then grow back. Most tests go through breakWhole, which builds a prop,
 * lets it start, breaks it and returns the active pieces before another frame runs. Where the
 * stock pieces of the fixture will not do, a test writes its own group template and names it in
 * the prop's setup.
 */
#include "destruction/pieces/physics_controller_dl0.h"
#include "destruction/pieces/physics_controller_dl1.h"
#include "destruction/pieces/physics_controller_master.h"
#include "tests/destruction/destruction_fixture.h"

namespace destruction::test {
namespace {

class GroupsTest : public DestructionTest {
 protected:
  // Without gravity a piece moves only by the velocity it is given, so positions can be compared
  // closely.
  GroupsTest() { physics().set_gravity(engine::Vec3(0.0f)); }

  // A level-1 group template whose pieces are written by the test.
  std::string level1Group(const std::string& name, json pieces, json groupExtra = json::array()) {
    const std::string path = "templates/test/" + name + ".json";
    // The group has a master component and a body of its own; groupExtra adds to these, for
    // example a collider on the group itself.
    json components = {{{"type", "PhysicsController_DL1_Master"}}, body(1.0f)};
    for (auto& c : groupExtra) components.push_back(c);
    world.assets().add_template(path,
                                {{"name", name}, {"components", components}, {"children", pieces}});
    return path;
  }
  static json piece(const std::string& name, float x, json extra = json::object(),
                    json collider = box(0.25f, 0.5f, 0.5f)) {
    // Keys in extra are added to the component, or replace those of the same name. The piece is
    // written inactive, so a search for active pieces finds it only once its group has been let
    // loose.
    json component = {{"type", "PhysicsController_DL1"}};
    component.update(extra);
    return {{"name", name},
            {"active", false},
            {"position", {x, 0.0f, 0.0f}},
            {"components", {component, body(1.0f), collider}}};
  }
  // Breaks the one whole object of a fresh prop and returns its level-1 pieces.
  std::vector<PhysicsController_DL1*> breakWhole(
      PropSetup setup, const engine::Vec3& velocity = engine::Vec3(0.0f)) {
    engine::Object* prop = makeProp(setup, {0.0f, 0.0f, 0.0f});
    // The prop needs these frames to start and make its groups ready. The velocity is set after
    // them and just before the break, so that the pieces can take it over from the whole object.
    frames(3);
    engine::Object& whole = *prop->child(0);
    whole.get_component<engine::RigidBody>()->set_velocity(velocity);
    whole.get_component<PhysicsController_DL0>()->breakObject(true);
    return active<PhysicsController_DL1>();
  }
};

TEST_F(GroupsTest, EachPieceTakesAnEqualShareOfTheGroupsMass) {
  for (auto [count, share] : {std::pair{4, 25.0f}, std::pair{1, 100.0f}}) {
    PropSetup setup;
    setup.wholeMass = 100.0f;
    setup.piecesPerLevel1Group = count;
    // Level 0 keeps the forced break from running on through the pieces, so they are still there
    // to be measured.
    setup.controllerFields = {{"breakThoughLevel", 0}};
    std::vector<PhysicsController_DL1*> pieces = breakWhole(setup);
    ASSERT_EQ(pieces.size(), static_cast<size_t>(count));
    for (auto* p : pieces) {
      EXPECT_FLOAT_EQ(p->object().get_component<engine::RigidBody>()->mass, share) << count;
      // Switched off so that the next case, which collects the active pieces of the whole world,
      // counts only its own.
      p->object().set_active(false);
    }
  }
}

TEST_F(GroupsTest, PiecesAreLeftFreeWhereTheGroupPutThemAndTheGroupGoes) {
  PropSetup setup;
  setup.controllerFields = {{"breakThoughLevel", 0}};
  engine::Object* prop = makeProp(setup, {3.0f, 1.0f, -2.0f});
  frames(3);
  prop->child(0)->get_component<PhysicsController_DL0>()->breakObject(true);
  std::vector<PhysicsController_DL1*> pieces = active<PhysicsController_DL1>();
  ASSERT_EQ(pieces.size(), 2u);
  for (auto* p : pieces) {
    // Checked before any further frame: the pieces are already loose, and their distance is taken
    // in world space from where the prop was placed. The emptied group itself is gone only after
    // the next frame.
    EXPECT_EQ(p->object().parent(), nullptr);
    EXPECT_NEAR(glm::distance(p->object().position(), engine::Vec3(3.0f, 1.0f, -2.0f)), 0.15f,
                1e-4f);
  }
  frames(1);
  EXPECT_TRUE(all<PhysicsController_Master>().size() == 1u) << "only the unused level-2 group";
}

TEST_F(GroupsTest, AFrozenPieceStaysWhereItWasPutButGetsEverythingElse) {
  PropSetup setup;
  setup.wholeMass = 10.0f;
  setup.controllerFields = {{"breakThoughLevel", 0}};
  setup.pieceFields = {{"playerCanBreak", true}};
  setup.level1Paths = {level1Group(
      "frozen", {piece("Frozen", -0.2f, {{"positionFrozen", true}}), piece("Loose", 0.2f)})};
  std::vector<PhysicsController_DL1*> pieces = breakWhole(setup, {2.0f, 0.0f, 0.0f});
  ASSERT_EQ(pieces.size(), 2u);
  // The order in which pieces are found is not relied on; the frozen one is known by its field.
  PhysicsController_DL1* frozen = pieces[0]->positionFrozen ? pieces[0] : pieces[1];
  PhysicsController_DL1* loose = frozen == pieces[0] ? pieces[1] : pieces[0];
  const engine::Vec3 start = frozen->object().position();
  frames(25);
  auto* frozenBody = frozen->object().get_component<engine::RigidBody>();
  EXPECT_TRUE(frozenBody->is_kinematic);
  EXPECT_NEAR(glm::distance(frozen->object().position(), start), 0.0f, 1e-4f);
  // 25 frames of 0.02 s at 2 m/s carry the loose piece about 1 m, from 0.2 to about 1.2. The check
  // asks only for more than 0.3, since it counts from the frozen piece at -0.2.
  EXPECT_GT(loose->object().position().x, start.x + 0.5f) << "the loose one flies on";
  for (auto* p : {frozen, loose}) {
    EXPECT_FLOAT_EQ(p->object().get_component<engine::RigidBody>()->mass, 5.0f);
    EXPECT_TRUE(p->Deleteable());
    EXPECT_TRUE(p->playerCanBreak);
    EXPECT_EQ(p->StackTraceNumber(), 0);
  }
}

TEST_F(GroupsTest, ShrunkCollidersGrowBackToTheirOwnFullSize) {
  PropSetup setup;
  setup.controllerFields = {{"breakThoughLevel", 0},
                            {"shrinkDL1Collider", true},
                            {"shrinkColliderSize", 0.8},
                            {"scaleTime", 5.0}};
  // At full size the two would overlap by 0.3 along x, the box reaching 0.4 and the ball starting
  // at 0.1. Shrunk to 0.8 they just meet at 0.2.
  setup.level1Paths = {level1Group(
      "shrinking",
      {piece("Box", -0.6f, json::object(), box(2.0f, 1.0f, 0.5f)),
       piece("Ball", 0.6f, json::object(), {{"type", "SphereCollider"}, {"radius", 0.5}})})};
  std::vector<PhysicsController_DL1*> pieces = breakWhole(setup);
  ASSERT_EQ(pieces.size(), 2u);
  auto* boxPiece = pieces[0]->object().name() == "Box" ? pieces[0] : pieces[1];
  auto* ballPiece = boxPiece == pieces[0] ? pieces[1] : pieces[0];
  auto* boxCollider = boxPiece->object().get_component<engine::BoxCollider>();
  auto* ball = ballPiece->object().get_component<engine::SphereCollider>();
  // Each side is multiplied by 0.8: 2.0, 1.0 and 0.5 become 1.6, 0.8 and 0.4, and the radius goes
  // from 0.5 to 0.4.
  EXPECT_NEAR(glm::distance(boxCollider->size, engine::Vec3(1.6f, 0.8f, 0.4f)), 0.0f, 1e-5f);
  EXPECT_FLOAT_EQ(ball->radius, 0.4f);
  // In these 2.4 s the box wins back more than 0.39 of the 0.4 it lacks in x, yet never quite
  // arrives, which is why its growth switch is still on.
  frames(120);
  EXPECT_TRUE(boxPiece->scaleCol) << "growth approaches its target from below";
  EXPECT_LT(boxCollider->size.x, 2.0f);
  EXPECT_GT(boxCollider->size.x, 1.99f);
  EXPECT_LT(boxCollider->size.z, 0.5f);
  EXPECT_GT(boxCollider->size.z, 0.49f);
  EXPECT_LT(ball->radius, 0.5f);
  EXPECT_GT(ball->radius, 0.49f);
}

TEST_F(GroupsTest, AGroupWithAColliderOfItsOwnShrinksItsPiecesTwice) {
  PropSetup setup;
  setup.controllerFields = {{"breakThoughLevel", 0}, {"shrinkDL1Collider", true}};
  setup.level1Paths = {level1Group("twice",
                                   {piece("Box", 0.0f, json::object(), box(2.0f, 1.0f, 0.5f))},
                                   {box(0.1f, 0.1f, 0.1f)})};
  std::vector<PhysicsController_DL1*> pieces = breakWhole(setup);
  ASSERT_EQ(pieces.size(), 1u);
  auto* collider = pieces[0]->object().get_component<engine::BoxCollider>();
  // Shrunk by 0.8 twice, the sides are 0.64 of the full ones: 2.0 becomes 1.28. The size to grow
  // back to must still be the unshrunk one, not the size left by the first shrinking.
  EXPECT_NEAR(glm::distance(collider->size, engine::Vec3(1.28f, 0.64f, 0.32f)), 0.0f, 1e-5f);
  EXPECT_EQ(pieces[0]->FinalScale(), engine::Vec3(2.0f, 1.0f, 0.5f));
}

TEST_F(GroupsTest, AnUnshrunkColliderEndsItsGrowthOnTheFirstFrame) {
  PropSetup setup;
  setup.controllerFields = {{"breakThoughLevel", 0}};
  std::vector<PhysicsController_DL1*> pieces = breakWhole(setup);
  ASSERT_FALSE(pieces.empty());
  // Started first: a piece's start step sets its growth switch from its level's, which would
  // overwrite the one set here.
  frames(1);
  // The collider already has its full size, so there is nothing to approach and the switch goes
  // off at once, unlike after a shrinking.
  pieces[0]->scaleCol = true;
  frames(1);
  EXPECT_FALSE(pieces[0]->scaleCol);
  EXPECT_EQ(pieces[0]->object().get_component<engine::BoxCollider>()->size,
            engine::Vec3(0.25f, 0.5f, 0.5f));
}

TEST_F(GroupsTest, EveryPieceOfAGroupCarriesTheHandedDownValues) {
  PropSetup setup;
  setup.level1Templates = 2;
  setup.piecesPerLevel1Group = 3;
  setup.controllerFields = {{"breakThoughLevel", 0}};
  setup.pieceFields = {{"playerCanBreak", true}};
  std::vector<PhysicsController_DL1*> pieces = breakWhole(setup);
  ASSERT_EQ(pieces.size(), 6u);
  int inStack[2] = {0, 0};
  for (auto* p : pieces) {
    EXPECT_TRUE(p->passDownBreakage) << "a forced break travels down";
    EXPECT_TRUE(p->playerCanBreak);
    // A forced break has no contact behind it, so the force handed down is zero.
    EXPECT_FLOAT_EQ(p->PassDownContactForce(), 0.0f);
    // These two stop the test before a number outside 0 and 1 could index past inStack.
    ASSERT_GE(p->StackTraceNumber(), 0);
    ASSERT_LT(p->StackTraceNumber(), 2);
    ++inStack[p->StackTraceNumber()];
  }
  EXPECT_EQ(inStack[0], 3);
  EXPECT_EQ(inStack[1], 3);
}

}  // namespace
}  // namespace destruction::test
