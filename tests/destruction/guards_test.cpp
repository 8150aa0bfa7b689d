// The guards that keep breaking honest, each with a case that goes wrong without it: a piece
// breaks once, listed tags do not break by contact, every level lives as long as its prop
// says, and a frame with the clock stopped leaves the measured frame rate alone.

#include <cmath>

#include "destruction/pieces/physics_controller_dl0.h"
#include "destruction/pieces/physics_controller_dl1.h"
#include "destruction/pieces/physics_controller_dl2.h"
#include "destruction/pieces/physics_controller_dl3.h"
#include "tests/destruction/destruction_fixture.h"

namespace destruction::test {
namespace {

using Governor = FPSController_Singleton;

class GuardsTest : public DestructionTest {
 protected:
  GuardsTest() { floor(); }
  static PhysicsController_DL0& whole(engine::Object* prop, size_t i) {
    return *prop->child(i)->get_component<PhysicsController_DL0>();
  }
};

TEST_F(GuardsTest, APieceBrokenTwiceTakesItsGroupsOnceAndLeavesItsSiblingsTheirs) {
  PropSetup setup;
  setup.wholeObjects = 2;
  setup.level1Templates = 2;
  setup.controllerFields = {{"breakThoughLevel", 0}};
  engine::Object* prop = makeProp(setup, {0.0f, 0.0f, 0.0f});
  frames(3);
  // A second caller in the same frame, and more a frame later on the deactivated piece (its
  // own delayed break would come so), in every form.
  whole(prop, 0).breakObject(true);
  whole(prop, 0).breakObject(true);
  frames(1);
  whole(prop, 0).breakObject(true);
  whole(prop, 0).breakObject(true, {1.0f, 0.0f, 0.0f});
  whole(prop, 0).breakObject(true, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
  EXPECT_EQ(active<PhysicsController_DL1>().size(), 4u);  // 2 groups of 2
  whole(prop, 1).breakObject(true);
  EXPECT_FALSE(prop->child(1)->active_self()) << "the sibling found its groups in the stacks";
  EXPECT_EQ(active<PhysicsController_DL1>().size(), 8u);
}

TEST_F(GuardsTest, AHardHitFromAListedTagDoesNotBreakThePieceAndTheSameHitFromAnotherDoes) {
  struct Case {
    const char* tag;
    bool breaks;
  };
  float x = 0.0f;
  for (const Case c : {Case{"Player", false}, Case{"player", true}, Case{"Untagged", true}}) {
    PropSetup setup;
    setup.controllerFields = {{"tagArray", {"Player"}}, {"DL1BreakStrength", 150}};
    engine::Object* prop = makeProp(setup, {x, 0.5f, 0.0f});
    frames(3);
    // Mass 10 at 6 m/s: 360, far above the break strength.
    engine::Object& hammer = world.create_object("Hammer");
    hammer.set_tag(c.tag);
    hammer.set_position({x - 2.0f, 0.5f, 0.0f});
    world.add_component<engine::BoxCollider>(hammer)->size = {0.5f, 0.5f, 0.5f};
    auto* body = world.add_component<engine::RigidBody>(hammer);
    body->mass = 10.0f;
    body->use_gravity = false;
    body->set_velocity({6.0f, 0.0f, 0.0f});
    frames(40);
    EXPECT_EQ(!prop->child(0)->active_self(), c.breaks) << c.tag;
    x += 20.0f;
  }
}

TEST_F(GuardsTest, SmallerPiecesAndDebrisLiveThePropsLifetimeFromWhenTheyComeLoose) {
  PropSetup setup;
  // Two seconds, where the pieces' own templates say the construction value of 20.
  setup.controllerFields = {{"breakThoughLevel", 2}, {"chunkLifetime", 2.0}};
  engine::Object* prop = makeProp(setup, {0.0f, 0.5f, 0.0f});
  frames(3);
  whole(prop, 0).breakObject(true);
  // Level 1 breaks 0.1 s after it starts, level 2 0.1 s after that and lets its debris go.
  double released = -1.0;
  for (int i = 0; i < 30 && released < 0.0; ++i) {
    frames(1);
    if (!active<PhysicsController_DL3>().empty()) released = now();
  }
  ASSERT_GT(released, 0.0);
  const std::vector<PhysicsController_DL2*> smaller = all<PhysicsController_DL2>();
  const std::vector<PhysicsController_DL3*> debris = active<PhysicsController_DL3>();
  ASSERT_EQ(debris.size(), 4u);
  for (PhysicsController_DL3* d : debris) {
    EXPECT_NEAR(d->type()->field("removalTime")->get(d).as_number(), released + 2.0, 0.03);
  }
  frames(static_cast<int>(1.9 / kFrame));
  EXPECT_EQ(active<PhysicsController_DL3>().size(), 4u) << "still inside its lifetime";
  frames(static_cast<int>(0.3 / kFrame));
  EXPECT_TRUE(active<PhysicsController_DL3>().empty());
  // The level-2 pieces that did not break went with the same lifetime, counted from their group.
  for (PhysicsController_DL2* p : smaller) {
    if (p->object().active_self()) {
      const double removal = p->type()->field("removalTime")->get(p).as_number();
      EXPECT_LT(removal, released + 2.05);
    }
  }
}

TEST_F(GuardsTest, FramesWithTheClockStoppedLeaveTheMeasuredFrameRateAlone) {
  Governor& g = Governor::Instance(world);
  frames(40);
  auto rate = [&] { return g.type()->field("frameRate")->get(&g).as_number(); };
  ASSERT_NEAR(rate(), 50.0, 0.5);
  world.set_time_scale(0.0f);
  frames(10);
  world.set_time_scale(1.0f);
  for (int i = 0; i < 60; ++i) {
    frames(1);
    ASSERT_TRUE(std::isfinite(rate())) << "frame " << i << " after the pause";
    EXPECT_NEAR(rate(), 50.0, 0.5) << "frame " << i << " after the pause";
  }
}

}  // namespace
}  // namespace destruction::test
