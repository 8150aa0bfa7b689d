// The content tool's clips: the committed files are what the tool writes today, each loads
// through the output's decoder, and sounds.json points at each with the file's own length.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/window/sound_clip.h"
#include "tools/make_sounds/sound_set.h"

namespace {

using make_sounds::GeneratedSound;
using make_sounds::kRate;

const std::string kContent = RATGAME_SOURCE_DIR "/content";

const std::vector<GeneratedSound>& sound_set() {
  static const std::vector<GeneratedSound> set = make_sounds::make_sound_set();
  return set;
}

uint32_t read32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST(SoundTool, WritesSmallMonoFilesThatTheDecoderReadsBackExactly) {
  ASSERT_FALSE(sound_set().empty());
  for (const GeneratedSound& s : sound_set()) {
    SCOPED_TRACE(s.name);
    const std::vector<uint8_t> wav = make_sounds::encode_wav(s.samples, kRate);
    ASSERT_EQ(wav.size(), 44 + 2 * s.samples.size());
    EXPECT_EQ(read32(wav, 24), static_cast<uint32_t>(kRate));
    EXPECT_EQ(wav[22], 1);  // one channel
    EXPECT_EQ(wav[34], 16);
    EXPECT_LE(s.seconds(), 8.0f);

    engine::window::ClipSamples clip;
    std::string error;
    ASSERT_TRUE(
        engine::window::decode_wav_memory(wav.data(), wav.size(), s.file, kRate, clip, error))
        << error;
    ASSERT_EQ(clip.samples.size(), s.samples.size());
    float loudest = 0.0f;
    for (size_t i = 0; i < s.samples.size(); ++i) {
      ASSERT_NEAR(clip.samples[i], s.samples[i], 0.5f / 32768.0f + 1e-7f) << "at sample " << i;
      loudest = std::max(loudest, std::fabs(s.samples[i]));
    }
    EXPECT_GT(loudest, 0.3f);
    EXPECT_LE(loudest, 1.0f);
    // A clip that does not loop ends in silence rather than a click.
    if (!s.loop) {
      EXPECT_LT(std::fabs(s.samples.back()), 1e-3f);
    }
  }
}

TEST(SoundTool, TheCommittedFilesAreWhatTheToolWrites) {
  for (const GeneratedSound& s : sound_set()) {
    SCOPED_TRACE(s.file);
    engine::window::ClipSamples committed;
    std::string error;
    ASSERT_TRUE(
        engine::window::decode_wav_file(kContent + "/" + s.file, s.file, kRate, committed, error))
        << error << " (run make_sounds and commit content/sounds)";
    ASSERT_EQ(committed.samples.size(), s.samples.size());
    // Within two steps of 16 bits: another C library may round a sine differently.
    size_t off = 0;
    for (size_t i = 0; i < s.samples.size(); ++i) {
      off += std::fabs(committed.samples[i] - s.samples[i]) > 2.5f / 32768.0f;
    }
    EXPECT_EQ(off, 0u) << "samples differ; run make_sounds and commit content/sounds";
  }
}

TEST(SoundTool, SoundsJsonNamesEachFileWithItsLength) {
  std::ifstream in(kContent + "/sounds.json");
  ASSERT_TRUE(in);
  const nlohmann::json sounds = nlohmann::json::parse(in);
  std::set<std::string> names;
  for (const GeneratedSound& s : sound_set()) {
    SCOPED_TRACE(s.name);
    EXPECT_TRUE(names.insert(s.name).second) << "two sounds of one name";
    ASSERT_TRUE(sounds.contains(s.name));
    const nlohmann::json& entry = sounds[s.name];
    EXPECT_EQ(entry.value("file", ""), s.file);
    EXPECT_NEAR(entry.value("length", 0.0f), s.seconds(), 1e-3f);
  }
  // The game's and the destruction system's sounds are all among them.
  for (const char* used :
       {"rat_hit", "plate_break", "glass_clink", "water_drink", "cloth_tear", "attack_hit",
        "man_hit", "destruction_break_wood", "destruction_break_wood_2", "destruction_break_shell",
        "destruction_explosion"}) {
    EXPECT_TRUE(names.count(used)) << used;
  }
}

}  // namespace
