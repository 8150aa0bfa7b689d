// The SDL sound output on SDL's dummy driver: what the mixer writes for plays and sources, read
// block by block as the device would take it (the device stays paused, so nothing else reads
// the mixer), and the real device thread mixing on its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio_service.h"
#include "engine/audio/audio_source.h"
#include "engine/content/loader.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/register_engine_components.h"
#include "engine/render/camera.h"
#include "engine/window/sound_output.h"

namespace engine::window {
namespace {

// Before any SDL start-up in this program: the suite needs no sound card. A developer who wants
// to hear it can choose another driver in the environment.
const bool kDummyAudio = [] { return setenv("SDL_AUDIODRIVER", "dummy", 0) == 0; }();

constexpr int kBlock = 512;

class SoundOutputTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { register_engine_components(Registry::global()); }
  void SetUp() override {
    ASSERT_TRUE(kDummyAudio);
    Log::set_echo(false);
    Log::clear();
    tone = &world.assets().add_sound(Sound{"tone", "", "tone 440 0.25", 0.25f});
    long_tone = &world.assets().add_sound(Sound{"long", "", "tone 330 2", 2.0f});
  }
  void TearDown() override {
    output.reset();
    Log::set_echo(true);
  }

  void open(bool start_device = false) {
    SoundOutputOptions options;
    options.block_frames = kBlock;
    options.start_device = start_device;
    std::string error;
    output = SdlSoundOutput::open(world, options, error);
    ASSERT_TRUE(output) << error;
    audio().set_output(output.get());
  }
  AudioService& audio() { return world.service<AudioService>(); }

  // Reads `frames` stereo frames as the device would.
  std::vector<float> render(int frames) {
    std::vector<float> out(2 * static_cast<size_t>(frames));
    for (int at = 0; at < frames; at += kBlock) {
      const int n = std::min(kBlock, frames - at);
      EXPECT_TRUE(output->render(out.data() + 2 * at, n));
    }
    return out;
  }
  static float peak(const std::vector<float>& s) {
    float p = 0.0f;
    for (float v : s) p = std::max(p, std::fabs(v));
    return p;
  }
  // The frames from the first to the last audible one.
  static int audible_span(const std::vector<float>& s) {
    int first = -1, last = -1;
    for (size_t i = 0; i < s.size(); ++i) {
      if (std::fabs(s[i]) > 1e-3f) {
        if (first < 0) first = static_cast<int>(i / 2);
        last = static_cast<int>(i / 2);
      }
    }
    return first < 0 ? 0 : last - first + 1;
  }

  AudioSource* source(const char* name, const Sound* clip, bool loop, float volume) {
    Object& o = world.create_object(name);
    o.set_active(false);
    auto* s = o.add_component<AudioSource>();
    s->clip = clip;
    s->loop = loop;
    s->volume = volume;
    o.set_active(true);
    return s;
  }
  Object& camera_at(const Vec3& position) {
    Object& o = world.create_object("Camera");
    o.add_component<Camera>();
    o.set_position(position);
    return o;
  }

  World world;
  const Sound* tone = nullptr;
  const Sound* long_tone = nullptr;
  std::unique_ptr<SdlSoundOutput> output;
};

TEST_F(SoundOutputTest, OpensADeviceAndDecodesEverySoundAtOnce) {
  open();
  if (std::string(std::getenv("SDL_AUDIODRIVER")) == "dummy") {
    EXPECT_STREQ(output->driver(), "dummy");
  }
  EXPECT_GT(output->rate(), 0);
  ASSERT_NE(output->clip_of(tone), nullptr);
  EXPECT_NEAR(output->clip_of(tone)->seconds(), 0.25f, 1e-3f);
  EXPECT_NE(output->clip_of(long_tone), nullptr);
  EXPECT_TRUE(output->clip_errors().empty());
}

TEST_F(SoundOutputTest, APlayAtAPointSoundsForTheLengthOfItsClip) {
  open();
  audio().play_clip_at(tone, Vec3(0.0f), 1.0f);
  const int clip_frames = static_cast<int>(output->clip_of(tone)->samples.size());
  const std::vector<float> out = render(clip_frames + 4 * kBlock);
  EXPECT_GT(peak(out), 0.3f);
  // Soft edges take a few samples off each end of what is audible.
  EXPECT_NEAR(audible_span(out), clip_frames, clip_frames / 50);
  EXPECT_EQ(output->mixer().voices_playing(), 0);
  EXPECT_EQ(peak(render(kBlock)), 0.0f);
}

TEST_F(SoundOutputTest, VolumeZeroIsSilentAndVolumeScalesTheLevel) {
  open();
  struct Case {
    float volume;
    float peak_lo, peak_hi;
  };
  // The recipe's level is 0.5; straight ahead of no camera each channel gets the whole gain.
  const Case cases[] = {{0.0f, 0.0f, 0.0f}, {0.5f, 0.24f, 0.26f}, {1.0f, 0.49f, 0.51f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.volume);
    audio().play_clip_at(tone, Vec3(0.0f), c.volume);
    const float p = peak(render(static_cast<int>(0.3f * output->rate())));
    EXPECT_GE(p, c.peak_lo);
    EXPECT_LE(p, c.peak_hi);
  }
  // A muted source plays on, silently.
  AudioSource* muted = source("Muted", long_tone, true, 0.0f);
  muted->play();
  world.step_frame(1.0 / 60.0);
  EXPECT_TRUE(output->playing_source(*muted));
  EXPECT_EQ(peak(render(4 * kBlock)), 0.0f);
}

TEST_F(SoundOutputTest, AStoppedSourceFallsSilent) {
  open();
  struct Case {
    const char* how;
    void (*stop)(World&, AudioSource&);
  };
  const Case cases[] = {
      {"stop()", [](World&, AudioSource& s) { s.stop(); }},
      {"disabled", [](World&, AudioSource& s) { s.set_enabled(false); }},
      {"object made inactive", [](World&, AudioSource& s) { s.object().set_active(false); }},
      {"object destroyed", [](World& w, AudioSource& s) { w.destroy(s.object()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    AudioSource* s = source("Loop", long_tone, true, 1.0f);
    s->play();
    world.step_frame(1.0 / 60.0);
    EXPECT_GT(peak(render(2 * kBlock)), 0.3f);
    c.stop(world, *s);
    world.step_frame(1.0 / 60.0);
    EXPECT_EQ(peak(render(2 * kBlock)), 0.0f);
    EXPECT_EQ(output->mixer().voices_playing(), 0);
  }
}

TEST_F(SoundOutputTest, ASourceFollowsItsVolumeEveryFrameAndLoopsPastItsClip) {
  open();
  // As the rat's hit sound: always playing, switched by its volume.
  AudioSource* hit = source("Hit", tone, true, 0.0f);
  hit->play();
  world.step_frame(1.0 / 60.0);
  EXPECT_EQ(peak(render(2 * kBlock)), 0.0f);

  hit->volume = 1.0f;
  world.step_frame(1.0 / 60.0);
  // Three clip lengths: a looping clip goes on, with no gap longer than its soft edges.
  const std::vector<float> on = render(static_cast<int>(0.75f * output->rate()));
  EXPECT_GT(peak(on), 0.3f);
  const std::vector<float> tail(on.end() - 2 * kBlock, on.end());
  EXPECT_GT(peak(tail), 0.3f);

  hit->volume = 0.0f;
  world.step_frame(1.0 / 60.0);
  render(kBlock);  // the gain glides down over one block, so that it does not click
  EXPECT_EQ(peak(render(2 * kBlock)), 0.0f);
  EXPECT_TRUE(output->playing_source(*hit));
}

TEST_F(SoundOutputTest, AClipThatDoesNotLoopEndsEvenWhileItsSourceStillPlays) {
  // The source's clip is declared longer than its samples: the source runs on, the sound not.
  const Sound* short_one = &world.assets().add_sound(Sound{"short", "", "tone 440 0.25", 1.0f});
  open();
  AudioSource* once = source("Once", short_one, false, 1.0f);
  once->play();
  world.step_frame(1.0 / 60.0);
  const std::vector<float> out = render(static_cast<int>(0.6f * output->rate()));
  EXPECT_NEAR(audible_span(out), 0.25f * output->rate(), 0.01f * output->rate());
  EXPECT_TRUE(once->is_playing());
  EXPECT_EQ(output->mixer().voices_playing(), 0);
  EXPECT_TRUE(output->playing_source(*once));  // its slot is held until the source stops
}

TEST_F(SoundOutputTest, APausedGameHoldsSourcesButNotOneShots) {
  open();
  AudioSource* loop = source("Loop", long_tone, true, 1.0f);
  loop->play();
  world.set_time_scale(0.0f);
  world.step_frame(1.0 / 60.0);
  EXPECT_EQ(peak(render(2 * kBlock)), 0.0f);
  // An interface click while paused is heard.
  audio().play_clip_at(tone, Vec3(0.0f), 1.0f);
  EXPECT_GT(peak(render(2 * kBlock)), 0.3f);
  render(static_cast<int>(0.3f * output->rate()));

  world.set_time_scale(1.0f);
  world.step_frame(1.0 / 60.0);
  EXPECT_GT(peak(render(2 * kBlock)), 0.3f);
}

TEST_F(SoundOutputTest, DistanceFromTheLiveCameraLowersAndPansASound) {
  camera_at(Vec3(0.0f));  // looking along +z, its right is +x
  open();
  const float full = SdlSoundOutput::kFullVolumeDistance;
  struct Case {
    const char* where;
    Vec3 position;
    float gain;  // the whole gain, left and right together at equal power
    int side;    // -1 louder left, 0 even, +1 louder right
  };
  const Case cases[] = {
      {"in front, near", {0.0f, 0.0f, 0.5f * full}, 1.0f, 0},
      {"in front, twice as far as full volume", {0.0f, 0.0f, 2.0f * full}, 0.5f, 0},
      {"behind, four times as far", {0.0f, 0.0f, -4.0f * full}, 0.25f, 0},
      {"to the right, near", {0.5f * full, 0.0f, 0.0f}, 1.0f, 1},
      {"to the left, twice as far", {-2.0f * full, 0.0f, 0.0f}, 0.5f, -1},
      {"out of earshot", {0.0f, 0.0f, SdlSoundOutput::kSilentDistance + 1.0f}, 0.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const StereoGain g = output->gain_at(c.position, 1.0f);
    // Equal power: left² + right² is twice the gain², whatever the pan.
    EXPECT_NEAR(std::sqrt((g.left * g.left + g.right * g.right) / 2.0f), c.gain, 1e-3f);
    if (c.side == 0) {
      EXPECT_NEAR(g.left, g.right, 1e-3f);
    }
    if (c.side > 0) {
      EXPECT_GT(g.right, 1.5f * g.left);
    }
    if (c.side < 0) {
      EXPECT_GT(g.left, 1.5f * g.right);
    }
  }
  // And in the stream: a play to the right is louder on the right.
  audio().play_clip_at(tone, Vec3(3.0f, 0.0f, 0.0f), 1.0f);
  const std::vector<float> out = render(2 * kBlock);
  float left = 0.0f, right = 0.0f;
  for (size_t i = 0; i < out.size(); i += 2) {
    left = std::max(left, std::fabs(out[i]));
    right = std::max(right, std::fabs(out[i + 1]));
  }
  EXPECT_GT(right, 1.5f * left);
  EXPECT_GT(left, 0.0f);  // never all in one ear
  audio().play_clip_at(tone, Vec3(0.0f, 0.0f, 100.0f), 1.0f);
  render(static_cast<int>(0.3f * output->rate()));
  EXPECT_EQ(output->mixer().voices_playing(), 0);
}

TEST_F(SoundOutputTest, ADamagedClipIsLoggedOnceAndPlaysSilence) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / "sound_output_damaged";
  fs::create_directories(root / "sounds");
  std::ofstream(root / "sounds" / "bad.wav", std::ios::binary) << "RIFF0000WAVEfmt junk";
  world.assets().set_root(root);
  const Sound* bad = &world.assets().add_sound(Sound{"bad", "sounds/bad.wav", "", 0.5f});

  open();
  ASSERT_EQ(output->clip_errors().size(), 1u);
  const std::string& line = output->clip_errors()[0];
  EXPECT_EQ(line.rfind("sound \"bad\": \"sounds/bad.wav\": ", 0), 0u) << line;
  EXPECT_TRUE(Log::contains(line));
  EXPECT_EQ(output->clip_of(bad), nullptr);

  audio().play_clip_at(bad, Vec3(0.0f), 1.0f);
  AudioSource* s = source("Bad", bad, true, 1.0f);
  s->play();
  world.step_frame(1.0 / 60.0);
  EXPECT_EQ(peak(render(2 * kBlock)), 0.0f);
  EXPECT_EQ(output->clip_errors().size(), 1u);  // not tried again on every play
  fs::remove_all(root);
}

TEST_F(SoundOutputTest, ASoundAddedAfterOpeningIsDecodedOnItsFirstPlay) {
  open();
  const Sound* late = &world.assets().add_sound(Sound{"late", "", "noise 0.2", 0.2f});
  EXPECT_EQ(output->clip_of(late), nullptr);
  audio().play_clip_at(late, Vec3(0.0f), 1.0f);
  ASSERT_NE(output->clip_of(late), nullptr);
  EXPECT_GT(peak(render(2 * kBlock)), 0.1f);
}

TEST_F(SoundOutputTest, TheDeviceThreadMixesOnItsOwn) {
  open(/*start_device=*/true);
  float dummy[2 * 16];
  EXPECT_FALSE(output->render(dummy, 16));  // the device's thread is the mixer's reader now
  audio().play_clip_at(long_tone, Vec3(0.0f), 1.0f);
  // Waits for the device's thread, however slow the machine; the sound is two seconds long.
  float heard = 0.0f;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (heard < 0.3f && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    heard = std::max(heard, output->mixer().take_peak());
  }
  EXPECT_GE(heard, 0.3f);
  EXPECT_GT(output->mixer().frames_mixed(), 0u);
}

TEST_F(SoundOutputTest, ClosingTakesTheOutputOutOfTheWorld) {
  open();
  AudioSource* s = source("Loop", long_tone, true, 1.0f);
  s->play();
  output.reset();
  EXPECT_EQ(audio().output(), nullptr);
  // The world goes on without sound.
  s->stop();
  audio().play_clip_at(tone, Vec3(0.0f), 1.0f);
  world.step_frame(1.0 / 60.0);
  EXPECT_EQ(audio().total_plays(), 1u);
}

TEST_F(SoundOutputTest, EveryContentSoundLoadsAndLastsAsLongAsItSays) {
  std::string error;
  ASSERT_TRUE(content::load_content_folder(world, RATGAME_SOURCE_DIR "/content", error)) << error;
  open();
  EXPECT_TRUE(output->clip_errors().empty()) << output->clip_errors()[0];
  int sounds = 0;
  world.assets().for_each_sound([&](const Sound& s) {
    SCOPED_TRACE(s.name);
    ++sounds;
    const ClipSamples* clip = output->clip_of(&s);
    ASSERT_NE(clip, nullptr);
    float p = 0.0f;
    for (float v : clip->samples) p = std::max(p, std::fabs(v));
    EXPECT_GT(p, 0.1f);
    // An AudioSource stops a clip that does not loop at its declared length.
    if (s.length > 0.0f) {
      EXPECT_NEAR(clip->seconds(), s.length, 0.005f);
    }
  });
  EXPECT_GE(sounds, 11);
}

}  // namespace
}  // namespace engine::window
