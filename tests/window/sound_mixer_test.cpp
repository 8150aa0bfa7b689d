// The mixer on its own: a full command ring refuses and counts rather than overwriting, a
// crowd of one-shots takes the voices of the oldest, and loud mixes bend under full scale.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/window/sound_mixer.h"

namespace engine::window {
namespace {

ClipSamples constant(float value, size_t frames) {
  ClipSamples c;
  c.rate = 44100;
  c.samples.assign(frames, value);
  return c;
}

TEST(SoundMixer, AFullRingRefusesAndCountsUntilTheAudioSideCatchesUp) {
  SoundMixer mixer;
  const ClipSamples clip = constant(0.01f, 4096);
  for (size_t i = 0; i < SoundMixer::kQueueCapacity; ++i) {
    ASSERT_TRUE(mixer.set_source_gain(0, {0.5f, 0.5f}));
  }
  EXPECT_FALSE(mixer.play_one_shot(clip, {1.0f, 1.0f}));
  EXPECT_FALSE(mixer.stop_source(0));
  EXPECT_EQ(mixer.dropped_commands(), 2u);

  std::vector<float> out(2 * 64);
  mixer.mix(out.data(), 64);
  EXPECT_TRUE(mixer.play_one_shot(clip, {1.0f, 1.0f}));
  mixer.mix(out.data(), 64);
  EXPECT_FLOAT_EQ(out[0], 0.01f);
  EXPECT_EQ(mixer.voices_playing(), 1);
}

TEST(SoundMixer, OneShotsBeyondTheVoicesReplaceTheOldest) {
  SoundMixer mixer;
  std::vector<float> out(2 * 16);
  // Each clip starts one block after the last, so the first is always the oldest.
  std::vector<ClipSamples> clips;
  for (int i = 0; i <= SoundMixer::kOneShotVoices; ++i) clips.push_back(constant(0.001f, 100000));
  for (int i = 0; i < SoundMixer::kOneShotVoices; ++i) {
    mixer.play_one_shot(clips[i], {1.0f, 1.0f});
    mixer.mix(out.data(), 16);
  }
  EXPECT_EQ(mixer.voices_playing(), SoundMixer::kOneShotVoices);
  const float crowd = out[0];
  ClipSamples loud = constant(0.5f, 1000);
  mixer.play_one_shot(loud, {1.0f, 1.0f});
  mixer.mix(out.data(), 16);
  EXPECT_EQ(mixer.voices_playing(), SoundMixer::kOneShotVoices);
  // One quiet voice gave way to the loud one.
  EXPECT_NEAR(out[0], crowd - 0.001f + 0.5f, 1e-5f);
}

TEST(SoundMixer, LoudMixesBendUnderFullScaleAndQuietOnesPassUntouched) {
  struct Case {
    int voices;
    float each;
    float lo, hi;
  };
  const Case cases[] = {
      {1, 0.5f, 0.5f, 0.5f},      // below the knee: exactly as mixed
      {2, 0.4f, 0.78f, 0.8f},     // just above it: a little under the sum
      {4, 0.9f, 0.99f, 1.0f},     // far above: close to full scale, never past it
      {8, -0.9f, -1.0f, -0.99f},  // the same below zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.voices * c.each);
    SoundMixer mixer;
    const ClipSamples clip = constant(c.each, 1000);
    for (int i = 0; i < c.voices; ++i) mixer.play_one_shot(clip, {1.0f, 1.0f});
    std::vector<float> out(2 * 32);
    mixer.mix(out.data(), 32);
    EXPECT_GE(out[0], c.lo);
    EXPECT_LE(out[0], c.hi);
    EXPECT_EQ(out[1], out[0]);
    EXPECT_EQ(mixer.take_peak(), std::fabs(out[0]));
    EXPECT_EQ(mixer.take_peak(), 0.0f);
  }
}

}  // namespace
}  // namespace engine::window
