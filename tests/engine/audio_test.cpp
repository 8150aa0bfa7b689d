// Sound as game code sees it headless: sources that start on enable, run on game time and stop
// at the end of a clip that does not loop, muted sources that still play, and the world's
// record of sounds played at a point.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio_service.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/register_engine_components.h"

namespace engine {
namespace {

// Stands where the platform's mixer will: writes down what it is told.
class RecordingOutput : public SoundOutput {
 public:
  // Only the clip's name goes into `events`, which is enough to check the order of calls.
  // Position, volume and time are read from the service's own record instead.
  void play_at(const SoundPlay& play) override {
    events.push_back("at " + std::string(play.clip_name()));
  }
  void source_started(const AudioSource& s) override {
    events.push_back("start " + s.object().name());
  }
  void source_stopped(const AudioSource& s) override {
    events.push_back("stop " + s.object().name());
  }
  std::vector<std::string> events;
};

class AudioTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60.0;

  static void SetUpTestSuite() { register_engine_components(Registry::global()); }
  void SetUp() override {
    Log::set_echo(false);
    Log::clear();
  }
  void TearDown() override { Log::set_echo(true); }

  const Sound* sound(std::string name, float length) {
    // The result points into this world's assets, so it is good only while the fixture's world
    // lives.
    return &world.assets().add_sound(Sound{std::move(name), "", "tone 440 0.1", length});
  }
  // Fields are set before the source enters the scene, as the content loader does.
  AudioSource* source(std::string name, const Sound* clip, bool loop, bool play_on_enable) {
    Object& o = world.create_object(std::move(name));
    // Switched off before the component is added and on again once its fields are set, so enabling
    // sees the final `clip` and `play_on_enable`. A source made with `play_on_enable` is therefore
    // already playing when this returns, with no frame stepped.
    o.set_active(false);
    auto* s = o.add_component<AudioSource>();
    s->clip = clip;
    s->loop = loop;
    s->play_on_enable = play_on_enable;
    o.set_active(true);
    return s;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world.step_frame(kFrame);
  }
  AudioService& audio() { return world.service<AudioService>(); }

  World world;
  // Its initializer calls sound(), which uses `world`, so it has to stay declared after `world`.
  const Sound* half_second = sound("half", 0.5f);  // 30 frames
};

TEST_F(AudioTest, PlayOnEnableStartsTheClipEachTimeTheSourceIsEnabled) {
  AudioSource* on = source("on", half_second, false, true);
  AudioSource* off = source("off", half_second, false, false);
  EXPECT_TRUE(on->is_playing());
  EXPECT_FALSE(off->is_playing());
  // Both sources were enabled but only one started, so the count follows plays and not enabled
  // sources.
  EXPECT_EQ(audio().source_plays(), 1u);

  frames(10);
  on->set_enabled(false);
  EXPECT_FALSE(on->is_playing());  // a source that leaves the scene falls silent
  on->set_enabled(true);
  EXPECT_TRUE(on->is_playing());
  // Ten frames had moved the clip to about 0.17 s before the source was disabled. Enabling starts
  // it over rather than resuming it.
  EXPECT_EQ(on->time(), 0.0f);
  EXPECT_EQ(audio().source_plays(), 2u);
}

TEST_F(AudioTest, AClipThatDoesNotLoopStopsAtItsLengthWhileALoopGoesOn) {
  AudioSource* once = source("once", half_second, false, true);
  AudioSource* looped = source("looped", half_second, true, true);

  // 29 frames are 0.483 s, just short of the 0.5 s length. The next frame reaches the end.
  frames(29);
  EXPECT_TRUE(once->is_playing());
  EXPECT_NEAR(once->time(), 29.0 / 60.0, 1e-4);
  frames(1);
  EXPECT_FALSE(once->is_playing());
  EXPECT_TRUE(looped->is_playing());
  // The loop has wrapped exactly once. A time left at 0.5 instead of brought back to 0 would fail
  // here.
  EXPECT_NEAR(looped->time(), 0.0, 1e-4);

  // 45 frames are 0.75 s, one and a half lengths, so the loop wraps once more and ends at 0.25.
  frames(45);
  EXPECT_FALSE(once->is_playing());
  EXPECT_TRUE(looped->is_playing());
  EXPECT_NEAR(looped->time(), 0.25, 1e-4);

  // Game time drives the clip: a frozen game holds it where it is.
  world.set_time_scale(0.0f);
  frames(100);
  EXPECT_NEAR(looped->time(), 0.25, 1e-4);
}

TEST_F(AudioTest, AClipOfNoLengthStopsAfterItsFirstFrameUnlessItLoops) {
  const Sound* click = sound("click", 0.0f);
  AudioSource* once = source("once", click, false, true);
  AudioSource* looped = source("looped", click, true, true);
  EXPECT_TRUE(once->is_playing());
  frames(1);
  EXPECT_FALSE(once->is_playing());
  // Four frames in all for the loop, so wrapping round a length of zero has to work each time
  // without hanging or stopping it.
  frames(3);
  EXPECT_TRUE(looped->is_playing());
}

TEST_F(AudioTest, AMutedSourceStillPlays) {
  AudioSource* muted = source("muted", half_second, false, false);
  muted->volume = 0.0f;
  muted->play();
  EXPECT_TRUE(muted->is_playing());
  EXPECT_EQ(audio().source_plays(), 1u);
  frames(29);
  EXPECT_TRUE(muted->is_playing());
  frames(1);
  EXPECT_FALSE(muted->is_playing());
}

TEST_F(AudioTest, SoundsPlayedAtAPointAreRecordedWithWhereWhenAndHowLoud) {
  RecordingOutput output;
  audio().set_output(&output);
  const Sound* bump = sound("bump", 0.2f);
  AudioSource* s = source("crate", half_second, false, false);
  s->object().set_position(Vec3(1.0f, 2.0f, 3.0f));
  s->volume = 0.5f;
  // Moves game time to 0.2 s, so that a recorded time cannot pass by being zero.
  frames(12);

  // The source's own volume scales the one given: 0.5 * 0.8 = 0.4. The position recorded is that
  // of the source's object.
  s->play_one_shot(bump, 0.8f);
  audio().play_clip_at(bump, Vec3(-4.0f, 0.0f, 0.0f), 2.0f);  // too loud: full volume
  audio().play_clip_at(bump, Vec3(0.0f), 0.0f);               // muted, still a play
  // A source's own play reaches the output and `source_plays`, but not `plays()`, which stays at
  // the three sounds above.
  s->play();
  s->stop();

  const std::vector<SoundPlay>& plays = audio().plays();
  ASSERT_EQ(plays.size(), 3u);
  EXPECT_EQ(plays[0].clip_name(), "bump");
  EXPECT_EQ(plays[0].position, Vec3(1.0f, 2.0f, 3.0f));
  EXPECT_FLOAT_EQ(plays[0].volume, 0.4f);
  EXPECT_DOUBLE_EQ(plays[0].game_time, world.time().game_time);
  EXPECT_NEAR(plays[0].game_time, 12.0 / 60.0, 1e-6);
  EXPECT_EQ(plays[1].position, Vec3(-4.0f, 0.0f, 0.0f));
  EXPECT_EQ(plays[1].volume, 1.0f);
  EXPECT_EQ(plays[2].volume, 0.0f);
  EXPECT_EQ(audio().source_plays(), 1u);
  EXPECT_EQ(output.events, (std::vector<std::string>{"at bump", "at bump", "at bump", "start crate",
                                                     "stop crate"}));
  // `output` is a local and goes before the fixture's world does, so the service must let go of it
  // here.
  audio().set_output(nullptr);
}

TEST_F(AudioTest, ASourceThatCannotPlaySaysSoOnceAndPlaysNothing) {
  AudioSource* silent = source("silent", nullptr, false, true);  // no clip: play_on_enable fails
  EXPECT_FALSE(silent->is_playing());
  AudioSource* off = source("off", half_second, false, false);
  off->set_enabled(false);
  off->play();
  // Three refused calls in a row, of two kinds, leave a single log line. With the one from the
  // source without a clip that makes the two lines expected below.
  off->play_one_shot(half_second);
  off->play();
  EXPECT_FALSE(off->is_playing());
  EXPECT_TRUE(audio().plays().empty());
  EXPECT_EQ(audio().source_plays(), 0u);
  ASSERT_EQ(Log::lines().size(), 2u);
  EXPECT_NE(Log::lines()[0].find("\"silent\": play plays nothing: it has no clip"),
            std::string::npos)
      << Log::lines()[0];
  EXPECT_NE(Log::lines()[1].find("\"off\": play plays nothing: it is not active"),
            std::string::npos)
      << Log::lines()[1];
}

TEST_F(AudioTest, TheRecordKeepsTheLatestPlaysAndCountsThemAll) {
  // Ten more than the record keeps, so the oldest must be dropped. Each play's x is its number,
  // which shows which one is last.
  const size_t n = AudioService::kKeptPlays + 10;
  for (size_t i = 0; i < n; ++i) {
    audio().play_clip_at(half_second, Vec3(static_cast<float>(i), 0.0f, 0.0f), 1.0f);
  }
  // At most, not exactly: the record may hold fewer than its limit after dropping old plays.
  EXPECT_LE(audio().plays().size(), AudioService::kKeptPlays);
  EXPECT_EQ(audio().plays().back().position.x, static_cast<float>(n - 1));
  EXPECT_EQ(audio().total_plays(), n);
}

}  // namespace
}  // namespace engine
