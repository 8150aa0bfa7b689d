// The rat's clips and stick speeds, and the death path from an empty health bar to the failed
// page.

#include <gtest/gtest.h>

#include "engine/physics/joystick_mover.h"
#include "engine/touch/touch_controls.h"
#include "level_fixture.h"

namespace game::test {
namespace {

class CharacterAnimationTest : public LevelTest {
 protected:
  void start_level(int build_index) {
    start_scene(build_index);
    rat = build_rat();
    level = build_level(rat.rat);
    frame();
    level.controller->close_first_task();
    frame();
  }
  float speed(const char* axis) { return engine::TouchControls::of(world).axis_speed(axis); }

  RatObjects rat;
  LevelObjects level;
};

TEST_F(CharacterAnimationTest, DyingAtAHundredthOfHealthFailsTheLevelOneSecondAfterTheDeathClip) {
  struct Case {
    float fill;
    bool dies;
  };
  for (const Case c : {Case{0.011f, false}, Case{0.01f, true}, Case{0.0f, true}}) {
    SCOPED_TRACE(c.fill);
    start_level(9);
    rat.animation->runUp();
    rat.health->set_fill(c.fill);
    frame();
    EXPECT_EQ(gameplay::dying, c.dies);
    frame();
    EXPECT_EQ(rat.clips->is_playing("Dead"), c.dies);
    if (!c.dies) {
      run_for(2);
      EXPECT_EQ(level.controller->number, gameplay::kPlaying);
      continue;
    }
    EXPECT_FALSE(CharacterAnimation::deadbool);
    // Dying stops the run at once, whatever the run control says.
    EXPECT_EQ(speed("Vertical"), CharacterAnimation::kWalkSpeed);
    EXPECT_FALSE(rat.clips->is_playing("Run"));
    const uint64_t ads = interstitials();
    run_for(0.9);
    EXPECT_EQ(level.controller->number, gameplay::kPlaying);
    EXPECT_TRUE(rat.clips->is_playing("Dead"));  // a 2 s clip at 0.4 speed: still going
    run_for(0.2);
    EXPECT_EQ(level.controller->number, gameplay::kFailed);
    EXPECT_EQ(world.time().time_scale, 0.0f);
    EXPECT_EQ(interstitials(), ads + 1);
    EXPECT_TRUE(level.pages[gameplay::kFailed]->active_self());
    // Handled once: nothing more is scheduled however long the rat stays dead.
    level.controller->home();
    run_for(2);
    EXPECT_EQ(level.controller->number, gameplay::kLeaving);
  }
}

TEST_F(CharacterAnimationTest, RunControlTriplesTheStickSpeedUnlessEating) {
  start_level(1);
  EXPECT_EQ(speed("Horizontal"), 1.0f);
  rat.animation->runUp();
  frame();
  EXPECT_EQ(speed("Horizontal"), 3.0f);
  EXPECT_EQ(speed("Vertical"), 3.0f);
  EXPECT_TRUE(rat.clips->is_playing("Run"));

  // Eating with the run control held: no run, and no eat clip either.
  rat.clips->stop_all();
  player_interact::eatbool = true;
  frame();
  EXPECT_EQ(speed("Vertical"), 1.0f);
  EXPECT_FALSE(rat.clips->is_playing("Run"));
  EXPECT_FALSE(rat.clips->is_playing("Eat"));
  rat.animation->runStop();
  frame();
  EXPECT_TRUE(rat.clips->is_playing("Eat"));
  EXPECT_EQ(speed("Vertical"), 1.0f);
}

TEST_F(CharacterAnimationTest, TearingDoesNotStopARun) {
  start_level(2);
  player_interact::tear_cloth = true;
  rat.animation->runUp();
  frame();
  EXPECT_EQ(speed("Vertical"), 3.0f);
  EXPECT_TRUE(rat.clips->is_playing("Run"));
  rat.animation->runStop();
  frame();
  EXPECT_EQ(speed("Vertical"), 1.0f);
  EXPECT_TRUE(rat.clips->is_playing("Eat"));
}

TEST_F(CharacterAnimationTest, GroundClipFollowsTheStickOnlyOnTheGround) {
  start_scene(1);
  engine::Object& floor = object("Floor");
  floor.set_position({0, -0.5f, 0});
  floor.add_component<engine::BoxCollider>()->size = {40, 1, 40};
  rat = build_rat();
  rat.rat->set_position({0, 3, 0});  // in the air
  rat.rat->add_component<engine::JoystickMover>();
  level = build_level(rat.rat);
  frame();
  EXPECT_FALSE(rat.controller->is_grounded());
  EXPECT_FALSE(rat.clips->is_playing("Idle"));
  EXPECT_FALSE(rat.clips->is_playing("Walk"));
  run_for(2);  // falls onto the floor
  ASSERT_TRUE(rat.controller->is_grounded());
  EXPECT_TRUE(rat.clips->is_playing("Idle"));

  world.input().set_axis("Horizontal", 0.001f);
  frame();
  EXPECT_TRUE(rat.clips->is_playing("Walk"));
  world.input().set_axis("Horizontal", 0.0f);
  run_for(0.5);
  EXPECT_TRUE(rat.clips->is_playing("Idle"));
  EXPECT_FALSE(rat.clips->is_playing("Walk"));
}

TEST_F(CharacterAnimationTest, DeathClipPlaysAtFourTenthsSpeedOnTheTopLayer) {
  start_level(1);
  rat.health->set_fill(0.0f);
  frames(2);
  ASSERT_TRUE(rat.clips->is_playing("Dead"));
  // The level fails one second in and freezes time, the clip with it.
  run_for(3.0);
  EXPECT_EQ(world.time().time_scale, 0.0f);
  EXPECT_TRUE(rat.clips->is_playing("Dead"));
  EXPECT_NEAR(rat.clips->time("Dead"), 0.4f, 0.03f);
  EXPECT_NEAR(rat.clips->weight("Dead"), 1.0f, 1e-4f);
}

}  // namespace
}  // namespace game::test
