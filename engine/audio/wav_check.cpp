/*
 * Walks the chunks of a WAV image held in memory, checks the format chunk, and works out the
 * clip's length from the data chunk. The format has to come before the data, because the length is
 * computed from the rate and block size that check_format stored and checked. The walk ends with
 * success at the first data chunk that passes, so whatever follows it is not looked at. The file
 * variants read all the bytes and hand them to the same check.
 */
#include "engine/audio/wav_check.h"

#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

namespace engine {
namespace {

constexpr uint32_t kMaxRate = 384000;
constexpr uint16_t kMaxChannels = 8;
// The format chunk is 16 bytes, 18 with its extension size, 40 for WAVE_FORMAT_EXTENSIBLE;
// ADPCM adds its coefficients. Anything far beyond is no format chunk.
constexpr uint32_t kLongestFormatChunk = 1024;

// Built byte by byte, so `p` needs no alignment and the host's byte order does not matter. The
// casts come before the shifts because a byte promoted to int could overflow when shifted by 24.
uint32_t le32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Reads the first 16 bytes of `fmt` unconditionally, so the caller must have made sure that `size`
// is at least 16; later fields are read only after a further size test.
bool check_format(const unsigned char* fmt, uint32_t size, WavFacts& out, std::string& error) {
  out.format_tag = le16(fmt);
  out.channels = le16(fmt + 2);
  out.rate = le32(fmt + 4);
  out.byte_rate = le32(fmt + 8);
  out.block_align = le16(fmt + 12);
  out.bits = le16(fmt + 14);
  // An extensible chunk shorter than 40 bytes keeps the tag 0xFFFE, which the list below refuses.
  if (out.format_tag == 0xFFFE && size >= 40) out.format_tag = le16(fmt + 24);  // the sub-format
  const uint16_t tag = out.format_tag;
  if (tag != 1 && tag != 2 && tag != 3 && tag != 6 && tag != 7 && tag != 0x11) {
    error = "has an encoding (" + std::to_string(tag) + ") that no clip is written in";
    return false;
  }
  if (out.channels == 0 || out.channels > kMaxChannels) {
    error = "has " + std::to_string(out.channels) + " channels, not 1 to 8";
    return false;
  }
  if (out.rate == 0 || out.rate > kMaxRate) {
    error = "has a rate of " + std::to_string(out.rate) + " Hz, not 1 to 384000";
    return false;
  }
  // check_wav divides by the block size, so zero must not get past here; the same goes for the
  // rate above.
  if (out.block_align == 0) {
    error = "has a damaged format chunk (no block size)";
    return false;
  }
  if (tag == 2 || tag == 0x11) {
    // ADPCM: each block holds a header per channel and 4-bit samples; samples per block comes in
    // the format chunk's extension and must fit the block.
    if (size < 20) {
      error = "has an ADPCM format chunk without its samples per block";
      return false;
    }
    out.samples_per_block = le16(fmt + 18);
    const uint32_t header = (tag == 2 ? 7u : 4u) * out.channels;
    if (out.block_align <= header) {
      error = "has ADPCM blocks too small for their headers";
      return false;
    }
    // The subtraction cannot wrap, as the block is larger than its headers by now. The headers
    // themselves carry the first 1 or 2 samples of each channel: a mono 0x11 block of 256 bytes
    // holds at most 1 + 252 * 2 = 505.
    const uint32_t most = (tag == 2 ? 2u : 1u) + (out.block_align - header) * 2u / out.channels;
    if (out.samples_per_block == 0 || out.samples_per_block > most) {
      error = "has ADPCM blocks that claim " + std::to_string(out.samples_per_block) +
              " samples where at most " + std::to_string(most) + " fit";
      return false;
    }
  } else {
    // Bits are rounded up to whole bytes; 16-bit stereo gives 2 * 2 = 4, which the block size must
    // equal.
    const uint32_t sample_bytes = (out.bits + 7u) / 8u;
    const bool known = tag == 1
                           ? (out.bits == 8 || out.bits == 16 || out.bits == 24 || out.bits == 32)
                       : tag == 3 ? (out.bits == 32 || out.bits == 64)
                                  : out.bits == 8;
    if (!known) {
      error = "has " + std::to_string(out.bits) + "-bit samples, which its encoding does not have";
      return false;
    }
    if (out.block_align != sample_bytes * out.channels) {
      error = "has a damaged format chunk (its block size does not match its samples)";
      return false;
    }
  }
  return true;
}

}  // namespace

bool check_wav(const void* bytes, size_t size, WavFacts& out, std::string& error) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  out = WavFacts{};
  // The size test comes first, so the two tags are compared only when their 12 bytes exist.
  if (size < 12 || std::string_view(reinterpret_cast<const char*>(p), 4) != "RIFF" ||
      std::string_view(reinterpret_cast<const char*>(p) + 8, 4) != "WAVE") {
    error = "is not a WAV file";
    return false;
  }
  bool have_format = false;
  size_t at = 12;
  while (at + 8 <= size) {
    const std::string_view id(reinterpret_cast<const char*>(p) + at, 4);
    const uint32_t chunk = le32(p + at + 4);
    const size_t body = at + 8;
    // Cannot wrap, since the loop condition leaves room for the 8-byte chunk header. Sizes are
    // compared with `left` rather than added to `body`, so a huge claimed size cannot overflow the
    // sum.
    const size_t left = size - body;
    if (id == "data") {
      if (!have_format) {
        error = "has its data before a usable format chunk";
        return false;
      }
      if (chunk > left) {
        error = "is truncated: its data chunk is shorter than its header says";
        return false;
      }
      out.data_offset = body;
      out.data_size = chunk;
      // For 16-bit stereo at 44100 Hz, 176400 bytes / 4 = 44100 frames, or 1 second. An ADPCM
      // block counts as samples_per_block frames instead of one.
      const double blocks = static_cast<double>(chunk) / out.block_align;
      const double frames = out.samples_per_block > 0 ? blocks * out.samples_per_block : blocks;
      const double seconds = frames / out.rate;
      if (seconds > kLongestWavSeconds) {
        error = "claims " + std::to_string(static_cast<long long>(seconds)) +
                " s of sound, more than a clip's 600 s";
        return false;
      }
      if (out.data_size < out.block_align) {
        error = "holds no samples";
        return false;
      }
      out.seconds = static_cast<float>(seconds);
      return true;
    }
    if (chunk > left) {
      error = "has a \"" + std::string(id) + "\" chunk that runs past the end of the file";
      return false;
    }
    if (id == "fmt ") {
      if (chunk < 16 || chunk > kLongestFormatChunk) {
        error = "has a damaged format chunk (" + std::to_string(chunk) + " bytes)";
        return false;
      }
      if (!check_format(p + body, chunk, out, error)) return false;
      have_format = true;
    }
    // Chunks start at even offsets, so an odd size is followed by a pad byte: a 5-byte chunk at 12
    // has its body at 20 and the next chunk at 26.
    at = body + chunk + (chunk & 1u);
  }
  error = have_format ? "has no data chunk" : "has no format chunk";
  return false;
}

bool check_wav_file(const std::string& path, WavFacts& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot be opened";
    return false;
  }
  // The extra parentheses round the first iterator keep this from being parsed as a function
  // declaration.
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "cannot be read";
    return false;
  }
  return check_wav(bytes.data(), bytes.size(), out, error);
}

// `seconds` is left untouched on failure.
bool wav_file_seconds(const std::string& path, float& seconds, std::string& error) {
  WavFacts facts;
  if (!check_wav_file(path, facts, error)) return false;
  seconds = facts.seconds;
  return true;
}

}  // namespace engine
