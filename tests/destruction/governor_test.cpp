/*
 * Steps the game's governor through frames of chosen length and checks what it decides from the
 * frame rate: which piece levels may break, what is removed and how many iterations the physics
 * solver gets. Tests of those decisions plant a rate and hold it for one frame, after an earlier
 * frame has let the governor take its first measurement. Tests of the measuring let its windows
 * run out by themselves. The rest covers the spacing of break sounds, the single instance and the
 * overlay box.
 */
#include "destruction/control/fps_controller_singleton.h"
#include "engine/ui/overlay.h"
#include "tests/destruction/destruction_fixture.h"

namespace destruction::test {
namespace {

using Governor = FPSController_Singleton;

class GovernorTest : public DestructionTest {
 protected:
  // Holds the measured rate at `rate` for the next frame: the window is kept open, so the
  // frame applies the bands to exactly this value.
  void measured(Governor& g, float rate) {
    // Both fields are set by name through the type's field table. With 100 s left, one frame
    // cannot close the window, so no new measurement replaces the planted rate.
    g.type()->field("frameRate")->set(&g, engine::Value::of_float(rate));
    g.type()->field("timeleft")->set(&g, engine::Value::of_float(100.0));
    frames(1);
  }
};

TEST_F(GovernorTest, BandsDecideBreakingAndRemoval) {
  struct Band {
    float rate;
    bool dl0, dl1, dl2;
    Governor::removabilityState removal;
  };
  // The rates stand in pairs on either side of 15, 30 and 45. 14.9 allows no breaking while 15.0
  // already allows level 0, so a limit belongs to the band above it.
  const Band bands[] = {
      {14.9f, false, false, false, Governor::removeDL1},
      {15.0f, true, false, false, Governor::removeDL2},
      {29.99f, true, false, false, Governor::removeDL2},
      {30.0f, true, true, false, Governor::removeDL3},
      {44.9f, true, true, false, Governor::removeDL3},
      {45.0f, true, true, true, Governor::noRemoval},
      {120.0f, true, true, true, Governor::noRemoval},
  };
  Governor& g = Governor::Instance(world);
  frames(1);
  for (const Band& b : bands) {
    measured(g, b.rate);
    EXPECT_EQ(g.canBreakDL0, b.dl0) << b.rate;
    EXPECT_EQ(g.canBreakDL1, b.dl1) << b.rate;
    EXPECT_EQ(g.canBreakDL2, b.dl2) << b.rate;
    EXPECT_EQ(g.removalState, b.removal) << b.rate;
  }
}

TEST_F(GovernorTest, SolverIterationsFollowTheFrameRate) {
  Governor& g = Governor::Instance(world);
  frames(1);
  // The figures fit a tenth of the rate, cut to a whole number and held at 7: 69.9 gives 6, where
  // rounding would give 7, and 200 gives 7 instead of 20.
  for (auto [rate, iterations] : {std::pair{9.5f, 0}, std::pair{65.0f, 6}, std::pair{69.9f, 6},
                                  std::pair{70.0f, 7}, std::pair{200.0f, 7}}) {
    measured(g, rate);
    EXPECT_EQ(physics().solver_iterations(), iterations) << rate;
  }
}

TEST_F(GovernorTest, MeasuresTheAverageRateOfEachWindow) {
  Governor& g = Governor::Instance(world);
  // A window a little shorter than ten pairs of frames, so that it closes on the tenth.
  g.updateInterval = 0.49f;
  frames(1, 0.01);  // the first frame it steps measures at once
  EXPECT_NEAR(g.FrameRate(), 100.0f, 0.01f);
  // Frames of 0.01 s and 0.04 s, alternating: 100 and 25 per second, 62.5 on average.
  for (int i = 0; i < 10; ++i) {
    // Twenty frames in 0.5 s would be 40 per second, so 62.5 shows that the rates of the single
    // frames are averaged, not the frames counted over the window.
    frames(1, 0.01);
    frames(1, 0.04);
  }
  EXPECT_NEAR(g.FrameRate(), 62.5f, 0.01f);
  EXPECT_EQ(g.GetFPS(), 62);
}

TEST_F(GovernorTest, AStoppedClockAddsNoSample) {
  Governor& g = Governor::Instance(world);
  frames(2, 0.02);
  const float before = g.FrameRate();
  world.set_time_scale(0.0f);
  // These frames have no game time, so one divided by their length would be infinite and spoil the
  // average.
  frames(30, 0.02);
  EXPECT_FLOAT_EQ(g.FrameRate(), before);
  EXPECT_TRUE(std::isfinite(g.FrameRate()));
  world.set_time_scale(1.0f);
  frames(60, 0.025);  // the last window holds only these frames
  EXPECT_NEAR(g.FrameRate(), 40.0f, 0.01f);
}

TEST_F(GovernorTest, GetFpsCutsTheFraction) {
  Governor& g = Governor::Instance(world);
  frames(1);
  measured(g, 59.9f);
  EXPECT_EQ(g.GetFPS(), 59);
}

TEST_F(GovernorTest, BreakSoundsAreSpacedAcrossTheGame) {
  Governor& g = Governor::Instance(world);
  world.time().game_time = 10.0;
  EXPECT_TRUE(g.CanPlayBreakingSound());
  world.time().game_time = 10.1;
  EXPECT_FALSE(g.CanPlayBreakingSound());
  world.time().game_time = 10.0 + 0.25;
  EXPECT_FALSE(g.CanPlayBreakingSound()) << "exactly at the spacing it is still refused";
  // Refused calls do not restart the wait: it still counts from 10.0, although the last refusal
  // was only 0.0001 s ago.
  world.time().game_time = 10.2501;
  EXPECT_TRUE(g.CanPlayBreakingSound());
}

TEST_F(GovernorTest, ThresholdsAreFixedAtLoad) {
  Governor& g = Governor::Instance(world);
  frames(1);
  // Set only after the governor has loaded. Read live, a minimum of 100 would put the planted 50
  // below it.
  g.minFPS = 100;
  measured(g, 50.0f);
  EXPECT_TRUE(g.canBreakDL2);
  EXPECT_EQ(g.removalState, Governor::noRemoval);
}

TEST_F(GovernorTest, OneGovernorForTheGame) {
  Governor& first = Governor::Instance(world);
  EXPECT_EQ(&Governor::Instance(world), &first);
  EXPECT_TRUE(first.object().survives_scene_loads());
  EXPECT_EQ(first.object().name(), "FPSController_Singleton");

  // One placed in a scene later loses its component; the first stays in charge.
  engine::Object& placed = world.create_object("PlacedGovernor");
  // The next frame removes this component, so the pointer is not used again; the object is asked
  // for its governors instead.
  auto* second = world.add_component<Governor>(placed);
  frames(1);
  EXPECT_EQ(&Governor::Instance(world), &first);
  std::vector<Governor*> governors;
  placed.get_components(governors);
  EXPECT_TRUE(governors.empty());
  (void)second;
}

TEST_F(GovernorTest, OverlayShowsTheFrameRateWhenAsked) {
  world.platform().graphics.screen_width = 801;
  Governor& g = Governor::Instance(world);
  frames(2, 0.02);
  EXPECT_EQ(world.service<engine::Overlay>().box_count(), 0u);
  g.displayFPS = true;
  frames(1, 0.02);
  auto& overlay = world.service<engine::Overlay>();
  ASSERT_EQ(overlay.box_count(), 1u);
  const engine::OverlayBox& box = overlay.boxes()[0];
  // Half of 801 in whole numbers, with the odd pixel dropped.
  EXPECT_EQ(box.x, 400);
  EXPECT_EQ(box.y, 0);
  EXPECT_EQ(box.width, 100);
  EXPECT_EQ(box.height, 25);
  EXPECT_EQ(box.text, std::to_string(g.GetFPS()));
}

}  // namespace
}  // namespace destruction::test
