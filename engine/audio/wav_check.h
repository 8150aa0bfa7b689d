#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

// The program's own reading of a WAV file's header, before any decoder sees the file: every
// chunk must lie inside the file, the format must be one a clip can be, and what it decodes to
// must be a clip's size. A decoder trusts what the header claims (SDL's allocated the sizes a
// damaged header gave it, and ran out of memory), so nothing reaches one unless this passed.
struct WavFacts {
  uint16_t format_tag = 0;  // 1 PCM, 2 MS ADPCM, 3 float, 6 A-law, 7 mu-law, 0x11 IMA ADPCM,
                            // 0xFFFE extensible
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint32_t byte_rate = 0;
  uint16_t block_align = 0;
  uint16_t bits = 0;
  uint16_t samples_per_block = 0;  // ADPCM only
  size_t data_offset = 0;
  uint32_t data_size = 0;
  float seconds = 0.0f;
};

// The longest clip a WAV file may hold. Longer means a damaged header (a rate of a few hertz, a
// block that claims thousands of samples), and decoding it would take memory without end.
inline constexpr float kLongestWavSeconds = 600.0f;

// False with a reason ("has a format chunk past the end of the file") when the bytes are not a
// WAV file that can be decoded safely.
bool check_wav(const void* bytes, size_t size, WavFacts& out, std::string& error);

// The same for a file, which is read whole first. The reason starts with a verb, so that callers
// write `"sounds/x.wav" ` + reason.
bool check_wav_file(const std::string& path, WavFacts& out, std::string& error);

// The length in seconds of a WAV file's clip; false with the reason check_wav_file gives.
bool wav_file_seconds(const std::string& path, float& seconds, std::string& error);

}  // namespace engine
