#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace make_sounds {

// Small files: one channel, 22.05 kHz, 16 bits.
inline constexpr int kRate = 22050;

struct GeneratedSound {
  std::string name;  // the sound's name in sounds.json
  std::string file;  // relative to the content folder
  bool loop = false;
  std::vector<float> samples;  // -1..1 at kRate

  float seconds() const { return static_cast<float>(samples.size()) / kRate; }
};

// Every sound the game and the destruction system use, synthesised from noise bursts,
// struck resonances, glides and plucked strings.
std::vector<GeneratedSound> make_sound_set();

// A 16-bit PCM mono WAV file of `samples` (clamped to -1..1).
std::vector<uint8_t> encode_wav(const std::vector<float>& samples, int rate);

}  // namespace make_sounds
