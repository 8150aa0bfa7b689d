// The clocks: frame time from real time and the time scale, physics steps that consume game
// time in fixed steps, and real time that ignores the scale.

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "tests/engine/runtime_fixture.h"
#include "tests/support/case_names.h"

namespace engine::test {
namespace {

// Feeds tables of real frame lengths and time scales to a world through the fixture's frame
// helpers, then compares its clocks with worked-out results. The first suite runs one frame per
// case; the second runs many and counts physics steps, both in a subsystem and in a probe
// component. Two plain tests follow, on changing the scale midway and on what delta() returns
// inside each kind of callback. The scale must be set before the frames it should affect.
struct FrameTimeCase {
  const char* name;
  double real;
  float scale;
  double frame_time;
  double real_time;
};
void PrintTo(const FrameTimeCase& c, std::ostream* os) {
  *os << c.name << ": real " << c.real << " s at scale " << c.scale;
}

class FrameTimeTest : public RuntimeTest, public ::testing::WithParamInterface<FrameTimeCase> {};

TEST_P(FrameTimeTest, IsRealTimeCappedThenScaled) {
  const FrameTimeCase& c = GetParam();
  world.set_time_scale(c.scale);
  frame(c.real);
  // The cap comes before the scale: 0.5 s is cut to 0.1 and halved to 0.05, while scaling first
  // would give 0.25, then 0.1.
  EXPECT_NEAR(world.time().frame_time, c.frame_time, 1e-6);
  EXPECT_NEAR(world.time().game_time, c.frame_time, 1e-6);
  // Real time skips the cap, so a 0.5 s stall counts in full, but a negative frame adds nothing.
  EXPECT_DOUBLE_EQ(world.time().real_time, c.real_time);
  EXPECT_EQ(world.time().frame_count, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Time, FrameTimeTest,
    ::testing::Values(FrameTimeCase{"Sixtieth", 1.0 / 60.0, 1.0f, 1.0 / 60.0, 1.0 / 60.0},
                      FrameTimeCase{"Twentieth", 0.05, 1.0f, 0.05, 0.05},
                      FrameTimeCase{"StallIsCapped", 0.5, 1.0f, 0.1, 0.5},
                      FrameTimeCase{"FastForward", 0.05, 2.0f, 0.1, 0.05},
                      FrameTimeCase{"CappedThenScaled", 0.5, 0.5f, 0.05, 0.5},
                      FrameTimeCase{"Frozen", 1.0 / 60.0, 0.0f, 0.0, 1.0 / 60.0},
                      FrameTimeCase{"ClockGoingBack", -1.0, 1.0f, 0.0, 0.0}),
    test_support::NameField());

struct PhysicsCase {
  const char* name;
  int frames;
  double real;
  float scale;
  int steps;
};
void PrintTo(const PhysicsCase& c, std::ostream* os) {
  *os << c.name << ": " << c.frames << " frames of " << c.real << " s at scale " << c.scale;
}

class StepCounter : public Subsystem {
 public:
  void physics_step(float dt) override {
    ++steps;
    last_dt = dt;
  }
  int steps = 0;
  float last_dt = 0.0f;
};

class PhysicsStepTest : public RuntimeTest, public ::testing::WithParamInterface<PhysicsCase> {};

TEST_P(PhysicsStepTest, ConsumeGameTimeInFixedSteps) {
  trace_physics = true;
  const PhysicsCase& c = GetParam();
  StepCounter counter;
  // The world keeps a pointer to this local and outlives the test body, hence the removal at the
  // end.
  world.add_subsystem(&counter);
  object_with_probe("p");
  world.set_time_scale(c.scale);
  frames(c.frames, c.real);
  EXPECT_EQ(counter.steps, c.steps);
  EXPECT_EQ(count_of("p.OnPhysicsStep"), c.steps);
  // The frozen case takes no step, so last_dt is still its initial zero there.
  if (c.steps > 0) {
    EXPECT_FLOAT_EQ(counter.last_dt, 0.02f);
  }
  // Physics never runs ahead of the game clock, nor more than one step behind it.
  const Time& t = world.time();
  EXPECT_LE(t.physics_time, t.game_time + 1e-6);
  EXPECT_GT(t.physics_time, t.game_time - 0.02);
  world.remove_subsystem(&counter);
}

// Steps are whole multiples of 0.02 s of game time: three frames of 0.05 make 0.15, so 7 steps
// with 0.01 left over. Ten stalls of 1 s are capped to 0.1 each, so 1.0 s gives 50.
INSTANTIATE_TEST_SUITE_P(
    Time, PhysicsStepTest,
    ::testing::Values(PhysicsCase{"SixtiethsForASecond", 60, 1.0 / 60.0, 1.0f, 50},
                      PhysicsCase{"SixtiethsForTenSeconds", 600, 1.0 / 60.0, 1.0f, 500},
                      PhysicsCase{"FiftiethsForTwoSeconds", 100, 0.02, 1.0f, 100},
                      // One frame of the float step is one step, always.
                      PhysicsCase{"FramesOfTheFloatStep", 500, Time::kPhysicsStep, 1.0f, 500},
                      PhysicsCase{"ThreeTwentieths", 3, 0.05, 1.0f, 7},
                      PhysicsCase{"HalfSpeed", 60, 1.0 / 60.0, 0.5f, 25},
                      PhysicsCase{"Frozen", 60, 1.0 / 60.0, 0.0f, 0},
                      PhysicsCase{"CappedStalls", 10, 1.0, 1.0f, 50}),
    test_support::NameField());

TEST_F(RuntimeTest, RealTimeIgnoresTheTimeScale) {
  world.set_time_scale(0.5f);
  frames(30);
  world.set_time_scale(0.0f);
  // These thirty frames add half a second of real time and no game time, leaving the 0.25 gathered
  // at half speed.
  frames(30);
  EXPECT_NEAR(world.time().real_time, 1.0, 1e-9);
  EXPECT_NEAR(world.time().game_time, 0.25, 1e-6);
  EXPECT_EQ(world.time().frame_count, 60u);
}

TEST_F(RuntimeTest, DeltaIsThePhysicsStepInsidePhysicsStepsAndTheFrameTimeElsewhere) {
  float in_physics = 0.0f;
  float in_frame = 0.0f;
  object_with_probe("p", nullptr,
                    {{Step::PhysicsStep, [&](Probe&) { in_physics = world.time().delta(); }},
                     {Step::Frame, [&](Probe&) { in_frame = world.time().delta(); }}});
  // A length unlike the physics step, so that the two deltas cannot be mistaken for each other.
  frame(0.05);
  EXPECT_FLOAT_EQ(in_physics, Time::kPhysicsStep);
  EXPECT_FLOAT_EQ(in_frame, 0.05f);
}

}  // namespace
}  // namespace engine::test
