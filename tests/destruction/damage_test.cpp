// Damage that adds up: hits too weak to break a piece leave their force behind when its
// controller asks for it, and a piece breaks once they reach its strength; with a decay, hits
// far enough apart never do. Real shots flown into a heavy whole on the floor.

#include "destruction/pieces/physics_controller_dl0.h"
#include "tests/destruction/destruction_fixture.h"

namespace destruction::test {
namespace {

class DamageTest : public DestructionTest {
 protected:
  // A whole of strength 150, too heavy for the shots to push it about.
  engine::Object& makeTarget(const json& controllerFields) {
    floor();
    PropSetup setup;
    setup.wholeMass = 5000.0f;
    setup.controllerFields = {{"DL1BreakStrength", 150}};
    setup.controllerFields.update(controllerFields);
    engine::Object* prop = makeProp(setup, {0.0f, 0.5f, 0.0f});
    frames(3);
    return *prop;
  }
  PhysicsController_Child& whole(engine::Object& prop) {
    return *prop.child(0)->get_component<PhysicsController_Child>();
  }
  bool broken(engine::Object& prop) { return !prop.child(0)->active_self(); }

  // A ball of mass 1 at 8 m/s: an impact force of 64 against the whole.
  void weakHit() {
    if (engine::Object* last = shot_.get()) world.destroy(*last);
    engine::Object& ball = world.create_object("Ball");
    ball.set_position({-1.5f, 0.5f, 0.0f});
    auto* b = world.add_component<engine::RigidBody>(ball);
    b->use_gravity = false;
    world.add_component<engine::SphereCollider>(ball)->radius = 0.1f;
    b->set_velocity({8.0f, 0.0f, 0.0f});
    shot_ = &ball;
    frames(15);
  }

  engine::Handle<engine::Object> shot_;
};

TEST_F(DamageTest, ThreeWeakHitsBreakAPropThatOneWeakHitDoesNot) {
  engine::Object& prop = makeTarget({{"accumulateDamage", true}});
  weakHit();
  EXPECT_FALSE(broken(prop));
  EXPECT_NEAR(whole(prop).Damage(), 64.0f, 1.0f) << "the hit left its force behind";
  weakHit();
  EXPECT_FALSE(broken(prop)) << "128 is still below 150";
  weakHit();
  EXPECT_TRUE(broken(prop)) << "192 reached its strength";
}

TEST_F(DamageTest, WithoutTheSwitchWeakHitsLeaveNoTrace) {
  engine::Object& prop = makeTarget(json::object());
  for (int i = 0; i < 4; ++i) weakHit();
  EXPECT_FALSE(broken(prop));
  EXPECT_EQ(whole(prop).Damage(), 0.0f);
}

TEST_F(DamageTest, DecayLetsASlowDripOfHitsNeverBreakIt) {
  // 60 a second heals a hit of 64 in about a second; hits 1.5 s apart never add up.
  engine::Object& prop = makeTarget({{"accumulateDamage", true}, {"damageDecay", 60.0f}});
  for (int i = 0; i < 8; ++i) {
    weakHit();
    EXPECT_FALSE(broken(prop)) << "hit " << i + 1;
    EXPECT_GT(whole(prop).Damage(), 40.0f) << "hit " << i + 1 << " landed";
    frames(60);
  }
  EXPECT_EQ(whole(prop).Damage(), 0.0f) << "healed by now";
}

TEST_F(DamageTest, DecayOnlyTakesOffWhatTimeAllowsSoQuickHitsStillAddUp) {
  // 20 a second takes 6 off between hits 0.3 s apart: 64, 122, then 180.
  engine::Object& prop = makeTarget({{"accumulateDamage", true}, {"damageDecay", 20.0f}});
  weakHit();
  weakHit();
  EXPECT_FALSE(broken(prop));
  EXPECT_GT(whole(prop).Damage(), 110.0f) << "most of two hits is left";
  EXPECT_LT(whole(prop).Damage(), 122.0f) << "and it heals as time goes on";
  weakHit();
  EXPECT_TRUE(broken(prop));
}

}  // namespace
}  // namespace destruction::test
