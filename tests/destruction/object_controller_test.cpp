/*
 * Spawns props from content and checks what their PhysicsController hands out and lets through:
 * stacks of inactive piece groups, pooled explosion spheres, the mass and link given to whole
 * objects, and the tag list. The tests build a prop with makeProp or spawn, call the controller
 * directly, then compare its counts with the components found in the world. Where a request is
 * refused, the number of log messages is part of the expected result. Frames are run just where
 * time has to pass, as for a sphere's return to the pool.
 */
#include "destruction/control/explosion_sphere_controller.h"
#include "destruction/pieces/physics_controller_dl0.h"
#include "destruction/pieces/physics_controller_master.h"
#include "tests/destruction/destruction_fixture.h"

namespace destruction::test {
namespace {

class ObjectControllerTest : public DestructionTest {
 protected:
  PhysicsController& controllerOf(engine::Object* prop) {
    auto* c = prop->get_component<PhysicsController>();
    EXPECT_NE(c, nullptr);
    return *c;
  }
  // One entry per stack in stack order, so a single vector comparison checks both how many stacks
  // there are and how full each one is.
  std::vector<int> stackSizes(const PhysicsController& c) {
    std::vector<int> sizes;
    for (int k = 0; k < c.StackCount(); ++k) sizes.push_back(c.GroupsInStack(k));
    return sizes;
  }
};

TEST_F(ObjectControllerTest, ALevelIsOnlyEnabledWhenTheLevelAboveIs) {
  PropSetup setup;
  setup.level1Templates = 2;
  setup.level2Templates = 1;
  // DL2 and DL3 are asked for, but DL1 above them is off, so both flags must read false once the
  // controller is up.
  setup.controllerFields = {{"DL1Enabled", false}, {"DL2Enabled", true}, {"DL3Enabled", true}};
  PhysicsController& off = controllerOf(makeProp(setup, {0.0f, 0.5f, 0.0f}));
  EXPECT_FALSE(off.DL2Enabled);
  EXPECT_FALSE(off.DL3Enabled);
  // The 2 + 1 templates still give three stacks. A disabled level keeps its stack indices and just
  // leaves them empty.
  EXPECT_EQ(stackSizes(off), (std::vector<int>{0, 0, 0}));
  EXPECT_TRUE(all<PhysicsController_Master>().empty());

  setup.controllerFields = {{"DL1Enabled", true}, {"DL2Enabled", false}, {"DL3Enabled", true}};
  PhysicsController& firstOnly = controllerOf(makeProp(setup, {5.0f, 0.5f, 0.0f}));
  EXPECT_TRUE(firstOnly.DL1Enabled);
  EXPECT_FALSE(firstOnly.DL3Enabled);
  // One group for the single whole object in both level-1 stacks, and none in the level-2 stack
  // because DL2 is off.
  EXPECT_EQ(stackSizes(firstOnly), (std::vector<int>{1, 1, 0}));
}

TEST_F(ObjectControllerTest, EveryStackHoldsOneGroupPerWholeObject) {
  PropSetup setup;
  setup.wholeObjects = 2;
  setup.level1Templates = 3;
  setup.level2Templates = 2;
  PhysicsController& c = controllerOf(makeProp(setup, {0.0f, 0.5f, 0.0f}));
  // 3 level-1 and 2 level-2 templates make five stacks, each holding 2 groups, one per whole
  // object.
  EXPECT_EQ(stackSizes(c), (std::vector<int>{2, 2, 2, 2, 2}));
  for (PhysicsController_Master* group : all<PhysicsController_Master>()) {
    EXPECT_FALSE(group->object().active_self());
    EXPECT_EQ(group->_PhysicsController(), &c);
  }
  for (int i = 0; i < 2; ++i) {
    // Level-1 stacks come first (0 to 2), so stack 4 belongs to the second level-2 template and
    // its groups must be PhysicsController_DL2_Master.
    PhysicsController_Master* group = c.PopStack(4);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->StackTraceNumber(), 4);
    EXPECT_NE(dynamic_cast<PhysicsController_DL2_Master*>(group), nullptr);
    EXPECT_FALSE(group->object().active_self()) << "handed out still deactivated";
  }
  EXPECT_EQ(logCount("has no group left"), 0);
  // Both groups are out, so this pop yields null and logs. The second empty pop and the index 99,
  // beyond the last stack, also yield null but add no further message.
  EXPECT_EQ(c.PopStack(4), nullptr);
  EXPECT_EQ(c.PopStack(4), nullptr);
  EXPECT_EQ(c.PopStack(99), nullptr);
  EXPECT_EQ(logCount("has no group left"), 1) << "said once per prop";
}

TEST_F(ObjectControllerTest, OverrideMassGivesEveryWholeObjectTheObjectMass) {
  PropSetup setup;
  setup.wholeObjects = 3;
  setup.controllerFields = {{"overrideMass", true}, {"objectMass", 42.0}};
  engine::Object* prop = makeProp(setup, {0.0f, 0.5f, 0.0f});
  // Visits all children of the prop, so each one has to carry a RigidBody and a
  // PhysicsController_DL0.
  for (engine::Object* child : prop->children()) {
    EXPECT_FLOAT_EQ(child->get_component<engine::RigidBody>()->mass, 42.0f);
    EXPECT_EQ(child->get_component<PhysicsController_DL0>()->_PhysicsController(),
              prop->get_component<PhysicsController>());
  }
}

TEST_F(ObjectControllerTest, ExplosionSpheresArePooledAndThePoolGrowsOnDemand) {
  PhysicsController& c = controllerOf(makeProp({}, {0.0f, 0.5f, 0.0f}));
  EXPECT_EQ(c.ExplosionSpheresInPool(), 4);
  for (ExplosionSphereController* s : all<ExplosionSphereController>()) {
    EXPECT_FALSE(s->object().active_self());
    EXPECT_EQ(s->object().tag(), "Explosive");
    EXPECT_EQ(s->PhysicsController(), &c);
  }
  // Five pops against a pool of four: the fifth has to create a sphere, which later joins the
  // pool, so the count ends at 5 and not at the initial 4.
  for (int i = 0; i < 5; ++i) c.PopExplosionSphere({static_cast<float>(i), 1.0f, 0.0f});
  EXPECT_EQ(c.ExplosionSpheresInPool(), 0);
  EXPECT_EQ(active<ExplosionSphereController>().size(), 5u);
  frames(60);  // 1.2 s: every sphere is back
  EXPECT_EQ(c.ExplosionSpheresInPool(), 5);
  EXPECT_TRUE(active<ExplosionSphereController>().empty());
  EXPECT_EQ(all<ExplosionSphereController>().size(), 5u) << "no sphere is ever destroyed";
}

TEST_F(ObjectControllerTest, ASphereStartsFromNothingWhereItIsPlaced) {
  PhysicsController& c = controllerOf(makeProp({}, {0.0f, 0.5f, 0.0f}));
  c.PopExplosionSphere({1.0f, 2.0f, 3.0f});
  // 40 frames of 0.02 s are 0.8 s, short of the one second a sphere stays out; the 20 frames
  // further down bring it to 1.2 s.
  frames(40);  // grown to nearly full size, still out
  std::vector<ExplosionSphereController*> out = active<ExplosionSphereController>();
  ASSERT_EQ(out.size(), 1u);
  engine::Object& sphere = out[0]->object();
  EXPECT_GT(sphere.local_scale().x, 4.9f);
  frames(20);
  ASSERT_FALSE(sphere.active_self());
  EXPECT_GT(sphere.local_scale().x, 4.9f) << "its scale is not reset on return";

  c.PopExplosionSphere({-4.0f, 1.0f, 2.0f});
  ASSERT_TRUE(sphere.active_self()) << "the last one back is the first out";
  // The returned sphere kept its full size, so the pop itself must zero the scale, or a reused
  // sphere would appear fully grown.
  EXPECT_EQ(sphere.local_scale(), engine::Vec3(0.0f));
  EXPECT_NEAR(glm::distance(sphere.position(), engine::Vec3(-4.0f, 1.0f, 2.0f)), 0.0f, 1e-5f);
}

TEST_F(ObjectControllerTest, TheTagListKeepsObjectsFromBreakingThePieces) {
  PhysicsController& none = controllerOf(makeProp({}, {0.0f, 0.5f, 0.0f}));
  PropSetup setup;
  setup.controllerFields = {{"tagArray", {"Player", "Untouchable"}}};
  PhysicsController& guarded = controllerOf(makeProp(setup, {5.0f, 0.5f, 0.0f}));
  engine::Object& other = world.create_object("Other");
  struct Case {
    const char* tag;
    bool byNone, byGuarded;
  };
  // "player" still breaks the guarded prop, so tags are compared with case. A prop without a list
  // lets all four tags through.
  for (const Case& c : {Case{"Player", true, false}, Case{"player", true, true},
                        Case{"Untouchable", true, false}, Case{"Untagged", true, true}}) {
    other.set_tag(c.tag);
    EXPECT_EQ(none.CanGameObjectDestroyBreakableObject(other), c.byNone) << c.tag;
    EXPECT_EQ(guarded.CanGameObjectDestroyBreakableObject(other), c.byGuarded) << c.tag;
  }
}

TEST_F(ObjectControllerTest, BadContentIsNamedAndLeftOut) {
  world.assets().add_template("templates/test/not_a_group.json", {{"name", "Plain"}});
  // Two faults in one prop: the chunk template has no group component, and the child "Stray" has
  // no level-0 piece. Each must be named in the log once, without stopping the prop from loading.
  spawn("templates/test/bad_prop.json", json::parse(R"({
          "name": "BadProp",
          "components": [{"type": "PhysicsController", "DL1Enabled": true,
                          "breakableChunks_DL1": ["templates/test/not_a_group.json"]}],
          "children": [{"name": "Stray"},
                       {"name": "Whole", "components": [{"type": "PhysicsController_DL0"},
                                                        {"type": "RigidBody"}]}]
        })"));
  EXPECT_EQ(logCount("child \"Stray\" has no level-0 piece component"), 1);
  EXPECT_EQ(
      logCount("breakableChunks_DL1[0] (templates/test/not_a_group.json) is not a piece group"), 1);
  // Gives a removal that is put off to a later frame time to happen before the scene is searched.
  frames(2);
  EXPECT_EQ(world.find_object("Plain", true), nullptr);
}

}  // namespace
}  // namespace destruction::test
