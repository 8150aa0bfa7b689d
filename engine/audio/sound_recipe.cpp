#include "engine/audio/sound_recipe.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

namespace engine {
namespace {

constexpr float kMinHz = 20.0f;
constexpr float kMaxHz = 20000.0f;
constexpr float kMaxSeconds = 60.0f;

std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

bool number_of(std::string_view word, float& out) {
  const char* end = word.data() + word.size();
  auto [ptr, ec] = std::from_chars(word.data(), end, out);
  return ec == std::errc() && ptr == end && std::isfinite(out);
}

uint32_t le32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

bool parse_sound_recipe(std::string_view text, SoundRecipe& out, std::string& error) {
  const std::string where = "recipe \"" + std::string(text) + "\"";
  const std::vector<std::string_view> words = words_of(text);
  if (words.empty()) {
    error = where +
            ": empty; expected \"tone HZ SECONDS\", \"sweep FROM_HZ TO_HZ SECONDS\" or "
            "\"noise SECONDS\"";
    return false;
  }
  const std::string_view kind = words[0];
  const char* form = kind == "tone"    ? "tone HZ SECONDS"
                     : kind == "sweep" ? "sweep FROM_HZ TO_HZ SECONDS"
                     : kind == "noise" ? "noise SECONDS"
                                       : nullptr;
  if (!form) {
    error = where + ": unknown kind \"" + std::string(kind) + "\"; expected tone, sweep or noise";
    return false;
  }
  const size_t wanted = kind == "tone" ? 2 : kind == "sweep" ? 3 : 1;
  float n[3] = {0.0f, 0.0f, 0.0f};
  bool ok = words.size() == wanted + 1;
  for (size_t i = 0; ok && i < wanted; ++i) ok = number_of(words[i + 1], n[i]);
  if (!ok) {
    error = where + ": expected \"" + form + "\"";
    return false;
  }
  const float seconds = n[wanted - 1];
  if (!(seconds > 0.0f && seconds <= kMaxSeconds)) {
    error = where + ": the length must be more than 0 and at most 60 seconds";
    return false;
  }
  for (size_t i = 0; i + 1 < wanted; ++i) {
    if (!(n[i] >= kMinHz && n[i] <= kMaxHz)) {
      error = where + ": a pitch must be from 20 to 20000 Hz";
      return false;
    }
  }
  out.kind = kind == "tone"    ? SoundRecipe::Kind::Tone
             : kind == "sweep" ? SoundRecipe::Kind::Sweep
                               : SoundRecipe::Kind::Noise;
  out.from_hz = wanted > 1 ? n[0] : 0.0f;
  out.to_hz = wanted == 3 ? n[1] : out.from_hz;
  out.seconds = seconds;
  return true;
}

bool wav_file_seconds(const std::string& path, float& seconds, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot be opened";
    return false;
  }
  unsigned char head[12];
  if (!in.read(reinterpret_cast<char*>(head), 12) ||
      std::string_view(reinterpret_cast<char*>(head), 4) != "RIFF" ||
      std::string_view(reinterpret_cast<char*>(head) + 8, 4) != "WAVE") {
    error = "is not a WAV file";
    return false;
  }
  uint32_t byte_rate = 0;
  for (;;) {
    unsigned char chunk[8];
    if (!in.read(reinterpret_cast<char*>(chunk), 8)) {
      error = "has no data chunk";
      return false;
    }
    const std::string_view id(reinterpret_cast<char*>(chunk), 4);
    const uint32_t size = le32(chunk + 4);
    if (id == "fmt ") {
      unsigned char fmt[16];
      if (size < 16 || !in.read(reinterpret_cast<char*>(fmt), 16)) {
        error = "has a damaged format chunk";
        return false;
      }
      (void)le16(fmt);
      byte_rate = le32(fmt + 8);
      in.seekg(static_cast<std::streamoff>(size - 16 + (size & 1)), std::ios::cur);
    } else if (id == "data") {
      if (byte_rate == 0) {
        error = "has its data before a usable format chunk";
        return false;
      }
      const std::streampos start = in.tellg();
      in.seekg(0, std::ios::end);
      if (in.tellg() - start < static_cast<std::streamoff>(size)) {
        error = "is truncated: its data chunk is shorter than its header says";
        return false;
      }
      seconds = static_cast<float>(size) / static_cast<float>(byte_rate);
      return true;
    } else {
      in.seekg(static_cast<std::streamoff>(size + (size & 1)), std::ios::cur);
    }
    if (!in) {
      error = "has no data chunk";
      return false;
    }
  }
}

}  // namespace engine
