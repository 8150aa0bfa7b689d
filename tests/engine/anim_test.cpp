// Clip playback on game time: playing and stopping by name, clips that end or wrap, speed,
// layers and cross-fades; and the bool parameters of an Animator.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/register_engine_components.h"

namespace engine {
namespace {

// Steps a World by fixed sixtieths of a second and checks what Animation and Animator report
// afterwards. The fixture's world owns the clips as assets, and the tests build their objects in
// it, so times and weights follow from the number of frames stepped. Animation tests start from
// the helper that sets up a component on an inactive object and then activates it; they play or
// fade clips, step frames and read state by clip name. Registration runs once for the suite, while
// the log is cleared before each test so that its lines can be counted.
class AnimTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60.0;

  static void SetUpTestSuite() { register_engine_components(Registry::global()); }
  void SetUp() override {
    Log::set_echo(false);
    Log::clear();
  }
  void TearDown() override { Log::set_echo(true); }

  const AnimationClip* clip(std::string name, float length, WrapMode wrap) {
    return &world.assets().add_clip(AnimationClip{std::move(name), length, wrap});
  }
  // The object stays inactive while the fields are filled in, so the component first becomes
  // enabled with its clips and default clip already in place. The idle clip is deliberately left
  // out of the list and serves only as the default.
  Animation* animation(bool play_automatically = false) {
    Object& o = world.create_object("rat");
    o.set_active(false);
    auto* a = o.add_component<Animation>();
    a->clips = {walk, run, jump, wave};
    a->play_automatically = play_automatically;
    a->default_clip = play_automatically ? idle : nullptr;
    o.set_active(true);
    return a;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world.step_frame(kFrame);
  }

  // Must stay declared above the clips: members are initialised in declaration order, and each
  // clip initialiser adds an asset to this world.
  World world;
  const AnimationClip* walk = clip("walk", 1.0f, WrapMode::Loop);
  const AnimationClip* run = clip("run", 1.0f, WrapMode::Loop);
  // Ten frames at the fixture's step, so tests can name the exact frame on which it ends.
  const AnimationClip* jump = clip("jump", 10.0f / 60.0f, WrapMode::Once);
  const AnimationClip* wave = clip("wave", 2.0f, WrapMode::Loop);
  const AnimationClip* idle = clip("idle", 1.0f, WrapMode::Loop);
};

TEST_F(AnimTest, PlayStopsTheOthersOfItsLayerAndStopEndsAClip) {
  Animation* a = animation();
  EXPECT_FALSE(a->any_playing());
  EXPECT_TRUE(a->play("walk"));
  frames(30);
  EXPECT_TRUE(a->is_playing("walk"));
  EXPECT_FLOAT_EQ(a->weight("walk"), 1.0f);
  EXPECT_NEAR(a->time("walk"), 0.5, 1e-4);

  a->play("walk");  // again: from the start
  EXPECT_EQ(a->time("walk"), 0.0f);
  a->play("run");
  EXPECT_FALSE(a->is_playing("walk"));
  EXPECT_EQ(a->weight("walk"), 0.0f);
  EXPECT_TRUE(a->is_playing("run"));
  a->stop("run");
  EXPECT_FALSE(a->any_playing());

  // Scripts reach the same through the registered operations.
  const TypeInfo* type = a->type();
  // Operations are looked up by name on the type and take their argument as a Value, giving the
  // same result as the direct calls above.
  type->operation("play")->call(*a, Value::of_string("wave"));
  EXPECT_TRUE(a->is_playing("wave"));
  type->operation("stop_all")->call(*a, Value::none());
  EXPECT_FALSE(a->is_playing("wave"));
}

TEST_F(AnimTest, AnUnknownClipNameIsLoggedOnceAndChangesNothing) {
  Animation* a = animation();
  a->play("walk");
  EXPECT_FALSE(a->play("fly"));
  EXPECT_FALSE(a->is_playing("fly"));
  EXPECT_FALSE(a->cross_fade("fly"));
  a->set_speed("fly", 2.0f);
  EXPECT_EQ(a->length("fly"), 0.0f);
  EXPECT_FALSE(a->play("swim"));
  EXPECT_TRUE(a->is_playing("walk"));
  // Five calls name "fly" but leave a single line; "swim" adds the second. The warning is
  // therefore once per name, not once per call or once per component.
  ASSERT_EQ(Log::lines().size(), 2u);
  EXPECT_NE(Log::lines()[0].find("no clip named \"fly\""), std::string::npos) << Log::lines()[0];
  EXPECT_NE(Log::lines()[1].find("no clip named \"swim\""), std::string::npos) << Log::lines()[1];
}

TEST_F(AnimTest, AClipPlayedOnceEndsWhenItsTimeReachesItsLength) {
  struct Case {
    float speed;
    int frames_to_end;  // the clip is ten frames long
  };
  // The frames needed are ten divided by the size of the speed: 10 / 2 = 5 and 10 / 0.5 = 20. A
  // negative speed also ends the clip after ten frames.
  for (const Case c : {Case{1.0f, 10}, Case{2.0f, 5}, Case{0.5f, 20}, Case{-1.0f, 10}}) {
    SCOPED_TRACE("speed " + std::to_string(c.speed));
    Animation* a = animation();
    a->set_speed("jump", c.speed);
    a->play("jump");
    // Stopping one frame short and then stepping one more pins the end to an exact frame, so
    // ending early fails as well as ending late.
    frames(c.frames_to_end - 1);
    EXPECT_TRUE(a->is_playing("jump"));
    frames(1);
    EXPECT_FALSE(a->is_playing("jump"));
    EXPECT_EQ(a->time("jump"), 0.0f);
  }
}

TEST_F(AnimTest, ALoopingClipWrapsAndItsWrapModeCanBeChanged) {
  Animation* a = animation();
  a->play("walk");
  // 90 frames are 1.5 s of a 1 s clip, which wraps once and leaves 0.5 s.
  frames(90);
  EXPECT_TRUE(a->is_playing("walk"));
  EXPECT_NEAR(a->time("walk"), 0.5, 1e-4);

  // The mode changes while the clip is at 0.5 s; 30 more frames bring it to its full length, where
  // it now ends instead of wrapping.
  a->set_wrap("walk", WrapMode::Once);
  frames(30);
  EXPECT_FALSE(a->is_playing("walk"));

  a->set_wrap("jump", WrapMode::Loop);
  a->play("jump");
  // 25 frames of a ten-frame clip wrap twice and leave five.
  frames(25);
  EXPECT_TRUE(a->is_playing("jump"));
  EXPECT_NEAR(a->time("jump"), 5.0 / 60.0, 1e-4);
}

TEST_F(AnimTest, LayersPlayIndependently) {
  Animation* a = animation();
  // Moves this clip away from the layer the others share, so playing one of them no longer stops
  // it.
  a->set_layer("wave", 1);
  a->play("walk");
  a->play("wave");
  EXPECT_TRUE(a->is_playing("walk"));
  a->play("run");
  EXPECT_FALSE(a->is_playing("walk"));
  EXPECT_TRUE(a->is_playing("wave"));
  a->stop("wave");
  EXPECT_TRUE(a->is_playing("run"));
}

TEST_F(AnimTest, CrossFadeMovesWeightsOverTheFadeAndStopsWhatFadedOut) {
  for (bool all_layers : {false, true}) {
    SCOPED_TRACE(all_layers ? "every layer" : "its own layer");
    Animation* a = animation();
    a->set_layer("wave", 1);
    a->play("walk");
    a->play("wave");
    frames(6);
    const float walk_time = a->time("walk");

    EXPECT_TRUE(a->cross_fade("run", 0.5f, all_layers));
    // The incoming clip counts as started but has no weight until a frame is stepped.
    EXPECT_EQ(a->weight("run"), 0.0f);
    // 15 frames are 0.25 s, half of the 0.5 s fade, so both sides stand at half weight. The clip
    // on the other layer joins in only when all layers are faded.
    frames(15);
    EXPECT_NEAR(a->weight("run"), 0.5, 1e-3);
    EXPECT_NEAR(a->weight("walk"), 0.5, 1e-3);
    EXPECT_NEAR(a->weight("wave"), all_layers ? 0.5 : 1.0, 1e-3);
    EXPECT_TRUE(a->is_playing("walk"));
    EXPECT_GT(a->time("walk"), walk_time);  // a clip fading out still runs
    EXPECT_NEAR(a->time("run"), 0.25, 1e-4);

    frames(15);
    EXPECT_FLOAT_EQ(a->weight("run"), 1.0f);
    EXPECT_FALSE(a->is_playing("walk"));
    EXPECT_EQ(a->weight("walk"), 0.0f);
    EXPECT_EQ(a->is_playing("wave"), !all_layers);
    EXPECT_EQ(a->weight("wave"), all_layers ? 0.0f : 1.0f);
  }
}

TEST_F(AnimTest, CrossFadeToAPlayingClipKeepsItsTime) {
  Animation* a = animation();
  a->play("walk");
  a->cross_fade("run", 0.5f);
  frames(15);  // half way: both at half weight
  // Unlike play, which restarts a running clip, this keeps the 0.25 s already reached and raises
  // the weight from where it stands.
  a->cross_fade("walk", 0.25f);
  EXPECT_TRUE(a->is_playing("walk"));
  EXPECT_NEAR(a->time("walk"), 0.25, 1e-4);
  frames(15);
  EXPECT_FLOAT_EQ(a->weight("walk"), 1.0f);
  EXPECT_FALSE(a->is_playing("run"));
}

TEST_F(AnimTest, TheDefaultClipPlaysWhenTheComponentIsEnabled) {
  Animation* a = animation(/*play_automatically=*/true);
  EXPECT_TRUE(a->is_playing("idle"));  // the default clip need not be listed among the clips
  a->play("run");
  EXPECT_FALSE(a->is_playing("idle"));
  // Enabling again starts the default clip afresh, even though another clip was playing before.
  a->set_enabled(false);
  a->set_enabled(true);
  EXPECT_TRUE(a->is_playing("idle"));

  Animation* manual = animation(/*play_automatically=*/false);
  // Having a default clip is not enough: with automatic play off, enabling starts nothing.
  manual->default_clip = idle;
  manual->set_enabled(false);
  manual->set_enabled(true);
  EXPECT_FALSE(manual->any_playing());
}

TEST_F(AnimTest, AnimatorBoolsReadFalseUntilSetAndContentMayStartThemTrue) {
  Object& o = world.create_object("rat");
  o.set_active(false);
  auto* animator = o.add_component<Animator>();
  // Set through the registered field, before activation, as a list of names; each listed name
  // starts true.
  animator->type()->field("bools")->set(
      animator, ValueTraits<std::vector<std::string>>::to({"grounded", "alive"}));
  o.set_active(true);

  EXPECT_TRUE(animator->get_bool("grounded"));
  EXPECT_TRUE(animator->get_bool("alive"));
  EXPECT_FALSE(animator->get_bool("running"));

  const TypeInfo* type = animator->type();
  type->operation("set_false")->call(*animator, Value::of_string("grounded"));
  type->operation("set_true")->call(*animator, Value::of_string("running"));
  animator->set_bool("alive", false);
  animator->set_bool("alive", true);
  EXPECT_FALSE(animator->get_bool("grounded"));
  EXPECT_TRUE(animator->get_bool("running"));
  EXPECT_TRUE(animator->get_bool("alive"));

  const Value v = animator->get_parameter("running");
  EXPECT_EQ(v.kind, Value::Kind::Bool);
  EXPECT_TRUE(v.b);
  // A parameter that was never set still yields a Value that reads false.
  EXPECT_FALSE(animator->get_parameter("never set").b);
}

}  // namespace
}  // namespace engine
