/*
 * Follows an explosion sphere through its growth, its size limit and its timed return to the pool,
 * then walks tagged objects through BreakTrigger volumes. For a trigger, place builds a prop and a
 * separate volume and points the trigger at the prop's first whole piece. The walker's entry is
 * what sets it off, and CanTrigger tells whether it is still armed. The prop stands apart from the
 * volume, so a break can be credited to the trigger and not to contact with the walker.
 */
#include <cmath>

#include "destruction/control/break_trigger.h"
#include "destruction/control/explosion_sphere_controller.h"
#include "destruction/pieces/physics_controller_dl0.h"
#include "destruction/pieces/physics_controller_dl1.h"
#include "destruction/pieces/physics_controller_master.h"
#include "tests/destruction/destruction_fixture.h"

namespace destruction::test {
namespace {

class SphereTest : public DestructionTest {};

TEST_F(SphereTest, GrowsTowardTheExplosionScaleEachPhysicsStep) {
  auto& controller = *makeProp({}, {0.0f, 0.0f, 0.0f})->get_component<PhysicsController>();
  frames(1);
  controller.PopExplosionSphere({0.0f, 3.0f, 0.0f});
  // Pooled spheres are inactive, so the one just popped is the single active one.
  engine::Object& sphere = active<ExplosionSphereController>().at(0)->object();
  // 0.02 s steps against a strength of 0.05: each step closes 0.4 of the gap to 5.
  for (float expected : {2.0f, 3.2f, 3.92f, 4.352f}) {
    // 0.02 / 0.05 = 0.4 per step: 0 + 0.4 * 5 = 2, 2 + 0.4 * 3 = 3.2, 3.2 + 0.4 * 1.8 = 3.92, 3.92
    // + 0.4 * 1.08 = 4.352.
    frames(1);
    EXPECT_NEAR(sphere.local_scale().x, expected, 1e-4f);
    EXPECT_NEAR(sphere.local_scale().z, expected, 1e-4f);
  }
  frames(6);
  // After ten steps the gap is 5 * 0.6^10, about 0.03, so the size nears 5 without reaching it.
  EXPECT_NEAR(sphere.local_scale().x, 5.0f, 0.05f);
}

TEST_F(SphereTest, AFullGrownSphereKeepsItsSize) {
  auto& controller = *makeProp({}, {0.0f, 0.0f, 0.0f})->get_component<PhysicsController>();
  frames(1);
  controller.PopExplosionSphere({0.0f, 3.0f, 0.0f});
  engine::Object& sphere = active<ExplosionSphereController>().at(0)->object();
  // Just x is past the explosion scale of 5. That y and z stay at 1 shows that growth stops for
  // the whole sphere and is not decided axis by axis.
  sphere.set_local_scale({6.0f, 1.0f, 1.0f});
  frames(3);
  EXPECT_EQ(sphere.local_scale(), engine::Vec3(6.0f, 1.0f, 1.0f));
}

TEST_F(SphereTest, ReturnsAtTheFirstFrameAfterItsSecondIsUp) {
  auto& controller = *makeProp({}, {0.0f, 0.0f, 0.0f})->get_component<PhysicsController>();
  frames(1);
  // Times that add up exactly, so that a frame ends at exactly one second after the pop.
  world.time().game_time = world.time().physics_time = 8.0;
  controller.PopExplosionSphere({0.0f, 3.0f, 0.0f});
  engine::Object& sphere = active<ExplosionSphereController>().at(0)->object();
  // 1/32 is exact in binary, so 32 steps lead from 8.0 to 9.0 without rounding; the usual 0.02
  // would miss 9.0 by a tiny amount. The loop below stops one frame short.
  const double step = 1.0 / 32.0;
  while (now() + step < 9.0) frames(1, step);
  // Guards the premise: if the clock were off, the next two checks would no longer test the exact
  // boundary.
  ASSERT_EQ(now() + step, 9.0);
  frames(1, step);
  EXPECT_TRUE(sphere.active_self()) << "at exactly one second it is still out";
  // Ends at 9.03125, the first frame later than one second after the pop, which is when the sphere
  // goes back.
  frames(1, step);
  EXPECT_FALSE(sphere.active_self());
  EXPECT_EQ(controller.ExplosionSpheresInPool(), 4);
}

class BreakTriggerTest : public DestructionTest {
 protected:
  BreakTriggerTest() { physics().set_gravity(engine::Vec3(0.0f)); }

  struct Setup {
    engine::Object* prop;
    BreakTrigger* trigger;
  };
  Setup place(BreakTrigger::BreakType type, float x, json controllerFields = json::object()) {
    PropSetup setup;
    setup.controllerFields = controllerFields;
    // Set after the caller's fields are copied, so it wins over any value passed in for this key.
    setup.controllerFields["breakThoughLevel"] = 0;
    // The prop is at z = 5 and the volume at z = 0. A walker that stops at z = 3 stays clear of
    // the target.
    engine::Object* prop = makeProp(setup, {x, 0.0f, 5.0f});
    engine::Object& volume = world.create_object("Trigger");
    volume.set_position({x, 0.0f, 0.0f});
    auto* shape = world.add_component<engine::BoxCollider>(volume);
    shape->size = {2.0f, 2.0f, 2.0f};
    shape->is_trigger = true;
    auto* trigger = world.add_component<BreakTrigger>(volume);
    trigger->breakTarget = prop->child(0)->get_component<PhysicsController_DL0>();
    trigger->breaktype = type;
    return {prop, trigger};
  }
  // Walks an object with the tag once through the volume at x, in one side and out the other.
  void walkThrough(float x, const std::string& tag) {
    engine::Object& walker = world.create_object("Walker");
    walker.set_tag(tag);
    walker.set_position({x, 0.0f, -3.0f});
    auto* body = world.add_component<engine::RigidBody>(walker);
    body->is_kinematic = true;
    world.add_component<engine::SphereCollider>(walker)->radius = 0.3f;
    // 30 steps of 0.2 lead from z = -3 to z = 3, while the volume reaches from -1 to 1, so the
    // walk includes one entry and one exit.
    for (int i = 0; i < 30; ++i) {
      body->move_position(walker.position() + engine::Vec3(0.0f, 0.0f, 0.2f));
      frames(1);
    }
    world.destroy(walker);
    frames(1);
  }
  // The large pieces of the prop placed at x; props of earlier cases stand 20 apart.
  std::vector<engine::RigidBody*> level1Bodies(float x) {
    std::vector<engine::RigidBody*> out;
    for (auto* g : active<PhysicsController_DL1>()) {
      // Pieces may drift up to 5 from their prop and still count as its own, which is unambiguous
      // with props 20 apart.
      if (std::abs(g->object().position().x - x) > 5.0f) continue;
      out.push_back(g->object().get_component<engine::RigidBody>());
    }
    return out;
  }
};

TEST_F(BreakTriggerTest, EachKindBreaksItsTargetOnceWhenThePlayerWalksIn) {
  struct Case {
    BreakTrigger::BreakType type;
    engine::Vec3 velocity;
    engine::Vec3 spin;
    bool sphere;
  };
  // No test sets the speed of 10 or the spin of 100, so a change to the defaults behind them has
  // to be repeated here. The explode case stands last because its sphere stays out for a second
  // and would spoil the check for no spheres in a case after it.
  const Case cases[] = {
      {BreakTrigger::breakStandard, engine::Vec3(0.0f), engine::Vec3(0.0f), false},
      {BreakTrigger::breakForce, {10.0f, 0.0f, 0.0f}, engine::Vec3(0.0f), false},
      {BreakTrigger::breakRotation, engine::Vec3(0.0f), {0.0f, 100.0f, 0.0f}, false},
      {BreakTrigger::explode, engine::Vec3(0.0f), engine::Vec3(0.0f), true},
  };
  float x = 0.0f;
  for (const Case& c : cases) {
    // Earlier cases logged the same message, and the count below must be 1 for this case alone.
    engine::Log::clear();
    Setup s = place(c.type, x);
    frames(3);
    engine::Object& target = *s.prop->child(0);
    engine::Object* spotted = nullptr;
    // Read the motion handed down in the frame of the break, before anything slows it.
    engine::Object& walker = world.create_object("Walker");
    walker.set_tag("Player");
    walker.set_position({x, 0.0f, -3.0f});
    auto* body = world.add_component<engine::RigidBody>(walker);
    body->is_kinematic = true;
    world.add_component<engine::SphereCollider>(walker)->radius = 0.3f;
    std::vector<engine::RigidBody*> pieces;
    // Stops in the very frame the target goes inactive; further frames would let the pieces slow
    // down or collide before their motion is read.
    for (int i = 0; i < 30 && target.active_self(); ++i) {
      body->move_position(walker.position() + engine::Vec3(0.0f, 0.0f, 0.2f));
      frames(1);
    }
    ASSERT_FALSE(target.active_self()) << static_cast<int>(c.type);
    pieces = level1Bodies(x);
    ASSERT_EQ(pieces.size(), 2u);
    for (engine::RigidBody* p : pieces) {
      EXPECT_NEAR(p->velocity().x, c.velocity.x, 0.5f) << static_cast<int>(c.type);
      EXPECT_NEAR(p->angular_velocity().y, c.spin.y, 5.0f) << static_cast<int>(c.type);
    }
    EXPECT_EQ(active<ExplosionSphereController>().empty(), !c.sphere);
    EXPECT_EQ(logCount("triggered by player"), 1);
    EXPECT_FALSE(s.trigger->CanTrigger());
    (void)spotted;
    world.destroy(walker);
    frames(1);
    x += 20.0f;
  }
}

TEST_F(BreakTriggerTest, OnlyThePlayerSetsItOff) {
  Setup s = place(BreakTrigger::breakStandard, 0.0f);
  frames(3);
  // The enemy goes first, so the later break by the player also shows that this entry did not use
  // up the trigger.
  walkThrough(0.0f, "Enemy");
  EXPECT_EQ(logCount("triggered by player"), 0);
  EXPECT_TRUE(s.trigger->CanTrigger());
  EXPECT_TRUE(s.prop->child(0)->active_self());
  walkThrough(0.0f, "Player");
  EXPECT_FALSE(s.prop->child(0)->active_self());
  walkThrough(0.0f, "Player");
  EXPECT_EQ(logCount("triggered by player"), 2) << "every entry of the player is logged";
}

TEST_F(BreakTriggerTest, ATargetThatMayNotBreakStaysWholeAndTheTriggerIsSpent) {
  Setup s = place(BreakTrigger::breakStandard, 0.0f);
  frames(3, 0.1);  // ten frames per second: the governor lets nothing break
  engine::Object& walker = world.create_object("Walker");
  walker.set_tag("Player");
  // Placed inside the volume from the start, so the overlap begins without a walk and while the
  // slow frames still hold breaking back.
  walker.set_position({0.0f, 0.0f, 0.0f});
  world.add_component<engine::RigidBody>(walker)->is_kinematic = true;
  world.add_component<engine::SphereCollider>(walker)->radius = 0.3f;
  frames(2, 0.1);
  EXPECT_TRUE(s.prop->child(0)->active_self());
  // The trigger is spent by the attempt, not by its success: the piece refused to break, yet there
  // is no second try.
  EXPECT_FALSE(s.trigger->CanTrigger());
}

TEST_F(BreakTriggerTest, ATargetBrokenByOtherMeansLeavesTheTriggerArmed) {
  Setup s = place(BreakTrigger::breakStandard, 0.0f);
  frames(3);
  // Breaks the piece directly, so it is already inactive when the player reaches the volume.
  s.prop->child(0)->get_component<PhysicsController_DL0>()->breakObject(true);
  walkThrough(0.0f, "Player");
  EXPECT_EQ(logCount("triggered by player"), 1);
  // The entry is logged, but with nothing left to break no attempt is made, and the trigger stays
  // armed.
  EXPECT_TRUE(s.trigger->CanTrigger());
}

TEST_F(BreakTriggerTest, WithoutATargetNothingHappens) {
  Setup s = place(BreakTrigger::explode, 0.0f);
  // Clears the target that place has set. The entry must still be logged, without an explosion and
  // without using up the trigger.
  s.trigger->breakTarget = nullptr;
  frames(3);
  walkThrough(0.0f, "Player");
  EXPECT_EQ(logCount("triggered by player"), 1);
  EXPECT_TRUE(s.trigger->CanTrigger());
  EXPECT_TRUE(active<ExplosionSphereController>().empty());
}

}  // namespace
}  // namespace destruction::test
