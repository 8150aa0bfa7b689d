// WAV files whose headers made SDL's loader run out of memory (it allocates the sizes a header
// claims: 4 GB here, 3 GB there) are refused by the program's own check before SDL sees them,
// wherever a clip is read: when content loads and when the sound output decodes it. The files
// are in tests/data/wav_out_of_memory, and seed the sound reader's fuzzing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/audio/wav_check.h"
#include "engine/window/sound_clip.h"

namespace engine::window {
namespace {

namespace fs = std::filesystem;

const fs::path kFiles = fs::path(RATGAME_SOURCE_DIR) / "tests" / "data" / "wav_out_of_memory";

struct OutOfMemoryCase {
  const char* file;
  const char* reason;  // what the program's check says
};

TEST(WavCheck, RefusesTheHeadersThatRanSdlOutOfMemoryBeforeSdlReadsThem) {
  const OutOfMemoryCase cases[] = {
      {"huge_data_chunk.wav", "is truncated: its data chunk is shorter than its header says"},
      {"gigabytes_of_float.wav", "is truncated: its data chunk is shorter than its header says"},
      {"adpcm_data_claims_2gb.wav", "is truncated: its data chunk is shorter than its header says"},
      {"ima_after_list.wav", "is truncated: its data chunk is shorter than its header says"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path path = kFiles / c.file;
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());

    WavFacts facts;
    std::string error;
    EXPECT_FALSE(check_wav(bytes.data(), bytes.size(), facts, error));
    EXPECT_EQ(error, c.reason);

    float seconds = 0.0f;
    EXPECT_FALSE(wav_file_seconds(path.string(), seconds, error));
    EXPECT_EQ(error, c.reason);

    // SDL would answer "Out of memory", or take gigabytes first; the check answers before it.
    ClipSamples clip;
    EXPECT_FALSE(decode_wav_memory(bytes.data(), bytes.size(), c.file, 44100, clip, error));
    EXPECT_EQ(error, "\"" + std::string(c.file) + "\": " + c.reason);
    EXPECT_TRUE(clip.samples.empty());
  }
}

// Headers a decoder would trust too far, made here byte by byte: each is refused with its own
// reason, and a sound one passes.
TEST(WavCheck, RefusesHeadersThatClaimMoreThanTheFileHolds) {
  auto le = [](std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto wav = [&](uint32_t fmt_size, uint16_t tag, uint16_t channels, uint32_t rate, uint16_t align,
                 uint16_t bits, uint32_t data_size, size_t data_bytes,
                 std::vector<uint8_t> extra_chunk = {}) {
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    out.insert(out.end(), extra_chunk.begin(), extra_chunk.end());
    out.insert(out.end(), {'f', 'm', 't', ' '});
    le(out, fmt_size, 4);
    le(out, tag, 2);
    le(out, channels, 2);
    le(out, rate, 4);
    le(out, rate * align, 4);
    le(out, align, 2);
    le(out, bits, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    le(out, data_size, 4);
    out.resize(out.size() + data_bytes, 0);
    return out;
  };
  std::vector<uint8_t> huge_list = {'L', 'I', 'S', 'T'};
  le(huge_list, 0xFFFFFFF0u, 4);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {"a sound clip", wav(16, 1, 1, 22050, 2, 16, 4410, 4410), ""},
      {"a format chunk of 4 GB", wav(0xFFFFFF00u, 1, 1, 22050, 2, 16, 64, 64),
       "has a \"fmt \" chunk that runs past the end of the file"},
      {"a format chunk too short", wav(8, 1, 1, 22050, 2, 16, 64, 64),
       "has a damaged format chunk (8 bytes)"},
      {"a list chunk of 4 GB first", wav(16, 1, 1, 22050, 2, 16, 64, 64, huge_list),
       "has a \"LIST\" chunk that runs past the end of the file"},
      {"65535 channels", wav(16, 1, 65535, 8000, 2, 16, 64, 64), "has 65535 channels, not 1 to 8"},
      {"a rate of 0", wav(16, 1, 1, 0, 2, 16, 64, 64), "has a rate of 0 Hz, not 1 to 384000"},
      {"hours at one hertz", wav(16, 1, 1, 1, 1, 8, 100000, 100000),
       "claims 100000 s of sound, more than a clip's 600 s"},
      {"blocks that do not match samples", wav(16, 1, 2, 22050, 3, 16, 64, 64),
       "has a damaged format chunk (its block size does not match its samples)"},
      {"an encoding no clip has", wav(16, 0x55, 1, 22050, 2, 16, 64, 64),
       "has an encoding (85) that no clip is written in"},
  };
  for (const auto& c : cases) {
    WavFacts facts;
    std::string error;
    const bool ok = check_wav(c.bytes.data(), c.bytes.size(), facts, error);
    if (std::string(c.reason).empty()) {
      EXPECT_TRUE(ok) << c.what << ": " << error;
      EXPECT_NEAR(facts.seconds, 0.1f, 1e-4f) << c.what;
    } else {
      EXPECT_FALSE(ok) << c.what;
      EXPECT_EQ(error, c.reason) << c.what;
    }
  }
}

// Inputs the sound reader's fuzzing found (tests/data/wav_fuzz_found), each refused cleanly:
// ten bytes of samples at 348,717 Hz convert to none at the output's rate, and the copy of
// "none" handed memcpy a null pointer.
TEST(WavCheck, InputsFoundByFuzzingAreRefusedCleanly) {
  const fs::path found = fs::path(RATGAME_SOURCE_DIR) / "tests" / "data" / "wav_fuzz_found";
  for (const auto& entry : fs::directory_iterator(found)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    ClipSamples clip;
    std::string error;
    EXPECT_FALSE(decode_wav_memory(bytes.data(), bytes.size(), "found.wav", 44100, clip, error));
    EXPECT_EQ(error.rfind("\"found.wav\": ", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace engine::window
