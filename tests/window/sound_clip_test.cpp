// Clips as the mixer gets them: WAV files of the usual encodings converted to mono float at the
// output's rate, damaged files refused with one line that names them, and recipes synthesised
// or refused with a line that quotes them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/window/sound_clip.h"

namespace engine::window {
namespace {

// Sine waves built in memory by sine_wav feed the decoder tests, whole or with chosen bytes
// spoiled, and one is written to disk for the asset test. The decoded result is judged by length,
// peak and zero crossings rather than sample by sample, so resampling and rounding have some room.
// Refusals are judged by the start or the whole of their message. Everything is decoded or
// synthesised at this one rate.
constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// A WAV file written byte by byte, so that each test can break it where it wants.
struct WavFormat {
  uint16_t format_tag = 1;  // 1 PCM, 3 float
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 16;
};

// Writes the low byte first, as WAV fields need, and drops whatever lies above the given width:
// 0x1234 in 2 bytes becomes 34 12.
void put(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xff));
}

// `seconds` of a sine at `hz` and `amp` in every channel.
std::vector<uint8_t> sine_wav(const WavFormat& format, float seconds, float hz, float amp) {
  std::vector<uint8_t> data;
  // A fraction of a frame is cut off: 0.5 s at 11025 Hz gives 5512 frames, not 5512.5.
  const size_t frames = static_cast<size_t>(seconds * format.rate);
  for (size_t i = 0; i < frames; ++i) {
    const double s = amp * std::sin(2.0 * kPi * hz * i / format.rate);
    for (int c = 0; c < format.channels; ++c) {
      // The sample width follows the tag first: tag 3 writes 4 bytes whatever bits says, so a
      // float case must set bits to 32 or the header will contradict the data.
      if (format.format_tag == 3) {
        float f = static_cast<float>(s);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        put(data, bits, 4);
      } else if (format.bits == 8) {
        // 8-bit WAV samples are unsigned with silence at 128, so a full-scale sine spans 1 to 255.
        put(data, static_cast<uint32_t>(std::lround(128.0 + 127.0 * s)), 1);
      } else {
        // Going through uint16_t keeps the two's complement pattern of negative samples: -0.5
        // rounds to -16384 and is stored as 0xC000.
        put(data, static_cast<uint32_t>(static_cast<uint16_t>(std::lround(32767.0 * s))), 2);
      }
    }
  }
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
  // The RIFF size counts what follows this field: 4 bytes for WAVE, 24 for the format chunk and 8
  // for the data chunk's header make 36, plus the samples. The samples therefore start at byte 44,
  // an offset the damage tests rely on.
  put(out, static_cast<uint32_t>(36 + data.size()), 4);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put(out, 16, 4);
  put(out, format.format_tag, 2);
  put(out, format.channels, 2);
  put(out, format.rate, 4);
  // Bytes in one frame over all channels: 16-bit stereo gives 4, hence 192000 bytes a second at 48
  // kHz.
  const uint32_t block = format.channels * format.bits / 8;
  put(out, format.rate * block, 4);
  put(out, block, 2);
  put(out, format.bits, 2);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  put(out, static_cast<uint32_t>(data.size()), 4);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

float peak_of(const std::vector<float>& s) {
  float p = 0.0f;
  for (float v : s) p = std::max(p, std::fabs(v));
  return p;
}

// Zero counts as positive, so -0.1, 0, 0.1 is one crossing, not two. A sine crosses twice per
// period, and fewer than two samples give 0.
int zero_crossings(const float* s, size_t n) {
  int crossings = 0;
  for (size_t i = 1; i < n; ++i) crossings += (s[i - 1] < 0.0f) != (s[i] < 0.0f);
  return crossings;
}

TEST(SoundClip, DecodesTheCommonEncodingsToMonoAtTheOutputRate) {
  struct Case {
    const char* what;
    WavFormat format;
  };
  // Against 44100 these cover upsampling by four and by two, downsampling from 48000, and a rate
  // that already matches.
  const Case cases[] = {
      {"8-bit mono at 11.025 kHz", {1, 1, 11025, 8}},
      {"16-bit mono at 22.05 kHz", {1, 1, 22050, 16}},
      {"16-bit stereo at 48 kHz", {1, 2, 48000, 16}},
      {"32-bit float mono at 44.1 kHz", {3, 1, 44100, 32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> file = sine_wav(c.format, 0.5f, 440.0f, 0.5f);
    ClipSamples clip;
    std::string error;
    ASSERT_TRUE(decode_wav_memory(file.data(), file.size(), "beep.wav", kRate, clip, error))
        << error;
    EXPECT_EQ(clip.rate, kRate);
    EXPECT_NEAR(clip.seconds(), 0.5f, 0.005f);
    // Both channels of the stereo file carry the same sine: the mono mix is that sine.
    EXPECT_NEAR(peak_of(clip.samples), 0.5f, 0.03f);
    // The pitch survives resampling: 440 Hz crosses zero 880 times a second.
    EXPECT_NEAR(zero_crossings(clip.samples.data(), clip.samples.size()), 440, 4);
  }
}

TEST(SoundClip, RefusesADamagedFileWithOneLineNamingIt) {
  // The default format makes this 4410 frames of 16-bit mono, 8820 data bytes after the header.
  const std::vector<uint8_t> good = sine_wav({}, 0.2f, 440.0f, 0.5f);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back(
      {"not RIFF at all", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}});
  {
    std::vector<uint8_t> cut(good.begin(), good.begin() + 44 + 100);  // header says far more
    cases.push_back({"a truncated data chunk", cut});
  }
  {
    // The format chunk's body runs from byte 20 to 35, so this cut leaves 10 of its 16 bytes.
    std::vector<uint8_t> header_only(good.begin(), good.begin() + 30);
    cases.push_back({"a header cut short", header_only});
  }
  {
    std::vector<uint8_t> unknown = good;
    // Bytes 20 and 21 hold the format tag, low byte first, so it now reads 0x1234 while the rest
    // of the file stays intact.
    unknown[20] = 0x34;  // an encoding nobody knows
    unknown[21] = 0x12;
    cases.push_back({"an unknown encoding", unknown});
  }
  {
    std::vector<uint8_t> no_samples(good.begin(), good.begin() + 44);
    // Both sizes are made to agree with an empty data chunk, 0 here and 36 for RIFF, so the lack
    // of samples is the one thing left to refuse.
    no_samples[40] = no_samples[41] = no_samples[42] = no_samples[43] = 0;
    no_samples[4] = 36;
    no_samples[5] = no_samples[6] = no_samples[7] = 0;
    cases.push_back({"no samples", no_samples});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClipSamples clip;
    std::string error;
    EXPECT_FALSE(
        decode_wav_memory(c.bytes.data(), c.bytes.size(), "sounds/broken.wav", kRate, clip, error));
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(error.rfind("\"sounds/broken.wav\": ", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST(SoundClip, AFileThatIsNotThereIsNamed) {
  ClipSamples clip;
  std::string error;
  EXPECT_FALSE(
      decode_wav_file("/nonexistent/nothing.wav", "sounds/nothing.wav", kRate, clip, error));
  // The message carries the content name passed second, not the path on disk that was tried.
  EXPECT_EQ(error, "\"sounds/nothing.wav\": cannot be opened");
}

TEST(SoundRecipe, SynthesisesTonesSweepsAndNoise) {
  ClipSamples tone, sweep, noise;
  std::string error;
  ASSERT_TRUE(synthesise_recipe("tone 440 0.2", kRate, tone, error)) << error;
  // The stray blanks are deliberate: leading, trailing and repeated spaces must not spoil a
  // recipe.
  ASSERT_TRUE(synthesise_recipe("  sweep 200   2000 0.5 ", kRate, sweep, error)) << error;
  ASSERT_TRUE(synthesise_recipe("noise 0.3", kRate, noise, error)) << error;

  EXPECT_EQ(tone.samples.size(), static_cast<size_t>(0.2 * kRate));
  EXPECT_EQ(sweep.samples.size(), static_cast<size_t>(0.5 * kRate));
  EXPECT_EQ(noise.samples.size(), static_cast<size_t>(0.3 * kRate));
  // Two crossings per period over 0.2 s of 440 Hz make 176.
  EXPECT_NEAR(zero_crossings(tone.samples.data(), tone.samples.size()), 2 * 440 * 0.2, 3);
  // Soft edges: no click at either end.
  EXPECT_LT(std::fabs(tone.samples.front()), 0.01f);
  EXPECT_LT(std::fabs(tone.samples.back()), 0.01f);

  // The sweep rises: its last quarter crosses zero far more often than its first.
  const size_t q = sweep.samples.size() / 4;
  // If the pitch climbs evenly, the first quarter averages 425 Hz and the last 1775 Hz, about 4.2
  // times as many crossings, which clears the factor of 3.
  EXPECT_GT(zero_crossings(sweep.samples.data() + 3 * q, q),
            3 * zero_crossings(sweep.samples.data(), q));

  // The noise dies away.
  auto energy = [&](size_t from, size_t to) {
    double e = 0.0;
    for (size_t i = from; i < to; ++i) e += noise.samples[i] * noise.samples[i];
    return e;
  };
  const size_t half = noise.samples.size() / 2;
  // Noise of steady level would give two nearly equal halves. The ratio says nothing about
  // loudness, so the peak is checked separately.
  EXPECT_GT(energy(0, half), 5.0 * energy(half, noise.samples.size()));
  EXPECT_GT(peak_of(noise.samples), 0.2f);
}

TEST(SoundRecipe, RefusesAMalformedRecipeQuotingIt) {
  // Covers missing, extra and unreadable arguments, an unknown kind, and numbers out of range. The
  // nan case matters because comparisons with it are false, so a test for "zero or less" alone
  // would let it through.
  const char* bad[] = {"",
                       "tone",
                       "tone 440",
                       "tone abc 0.2",
                       "tone 440 0.2 extra",
                       "beep 440 0.2",
                       "tone 5 0.2",
                       "tone 440 -1",
                       "tone 440 nan",
                       "noise 0",
                       "sweep 100 0.5",
                       "tone 440 100"};
  for (const char* recipe : bad) {
    SCOPED_TRACE(recipe);
    ClipSamples clip;
    std::string error;
    EXPECT_FALSE(synthesise_recipe(recipe, kRate, clip, error));
    EXPECT_EQ(error.rfind("recipe \"" + std::string(recipe) + "\": ", 0), 0u) << error;
  }
}

TEST(SoundAsset, NamesTheSoundAndItsFileWhenItCannotBeLoaded) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / "sound_asset_test";
  fs::create_directories(root / "sounds");
  {
    // Has the RIFF and WAVE marks but junk where the first chunk should begin, so it gets past the
    // opening check and fails for want of a format chunk.
    std::ofstream(root / "sounds" / "bad.wav", std::ios::binary) << "RIFF....WAVEjunk";
    const std::vector<uint8_t> good = sine_wav({}, 0.1f, 440.0f, 0.5f);
    // The stream closes at the end of this block, so the file is complete on disk before it is
    // loaded.
    std::ofstream out(root / "sounds" / "good.wav", std::ios::binary);
    out.write(reinterpret_cast<const char*>(good.data()),
              static_cast<std::streamsize>(good.size()));
  }
  Assets assets;
  assets.set_root(root);
  ClipSamples clip;
  std::string error;

  EXPECT_TRUE(
      load_sound_samples(assets, Sound{"good", "sounds/good.wav", "", 0.1f}, kRate, clip, error))
      << error;
  EXPECT_NEAR(clip.seconds(), 0.1f, 0.002f);

  EXPECT_FALSE(
      load_sound_samples(assets, Sound{"crash", "sounds/bad.wav", "", 0.1f}, kRate, clip, error));
  EXPECT_EQ(error.rfind("sound \"crash\": \"sounds/bad.wav\": has no format chunk", 0), 0u)
      << error;

  EXPECT_FALSE(
      load_sound_samples(assets, Sound{"away", "../elsewhere.wav", "", 0.1f}, kRate, clip, error));
  // No such file was created, so this exact text shows that the path itself was refused, not that
  // opening it failed.
  EXPECT_EQ(error, "sound \"away\": path \"../elsewhere.wav\" leaves the content folder");

  EXPECT_FALSE(load_sound_samples(assets, Sound{"odd", "", "tone loud", 0.1f}, kRate, clip, error));
  EXPECT_EQ(error.rfind("sound \"odd\": recipe \"tone loud\": ", 0), 0u) << error;
  // Reached even after a failed check, since the test uses EXPECT throughout and never returns
  // early.
  fs::remove_all(root);
}

}  // namespace
}  // namespace engine::window
