#include <algorithm>
#include <cmath>

#include "tools/make_sounds/sound_set.h"

namespace make_sounds {
namespace {

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xff));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}
void tag(std::vector<uint8_t>& out, const char (&four)[5]) {
  out.insert(out.end(), four, four + 4);
}

}  // namespace

std::vector<uint8_t> encode_wav(const std::vector<float>& samples, int rate) {
  constexpr uint32_t kBytesPerSample = 2;
  const uint32_t data_bytes = static_cast<uint32_t>(samples.size()) * kBytesPerSample;
  std::vector<uint8_t> out;
  out.reserve(44 + data_bytes);
  tag(out, "RIFF");
  put32(out, 36 + data_bytes);
  tag(out, "WAVE");
  tag(out, "fmt ");
  put32(out, 16);  // the size of a plain PCM format block
  put16(out, 1);   // PCM
  put16(out, 1);   // one channel
  put32(out, static_cast<uint32_t>(rate));
  put32(out, static_cast<uint32_t>(rate) * kBytesPerSample);
  put16(out, kBytesPerSample);
  put16(out, 16);
  tag(out, "data");
  put32(out, data_bytes);
  for (float s : samples) {
    // Scaled by 32768, as decoders divide: a sample reads back as the value that was written.
    const long v = std::clamp(std::lround(s * 32768.0f), -32768L, 32767L);
    put16(out, static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(v))));
  }
  return out;
}

}  // namespace make_sounds
