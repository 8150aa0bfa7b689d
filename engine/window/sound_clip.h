#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/assets.h"

namespace engine::window {

// A clip as the mixer plays it: mono float samples at the output's rate, made once at load so
// that the audio callback only reads memory.
struct ClipSamples {
  std::vector<float> samples;
  int rate = 0;

  float seconds() const { return rate > 0 ? static_cast<float>(samples.size()) / rate : 0.0f; }
};

// Decodes a WAV file (any encoding SDL reads: PCM 8/16/24/32, float, ADPCM, mono or more
// channels) and converts it to mono float at `rate`. A file that is missing, damaged, truncated
// or empty gives false and one line in `error` that names `shown_name`.
bool decode_wav_file(const std::filesystem::path& file, std::string_view shown_name, int rate,
                     ClipSamples& out, std::string& error);
bool decode_wav_memory(const void* data, size_t size, std::string_view shown_name, int rate,
                       ClipSamples& out, std::string& error);

// Synthesises a recipe at `rate`. The recipes are one line of words and numbers:
//   "tone HZ SECONDS"            a sine with soft edges
//   "sweep FROM_HZ TO_HZ SECONDS" a sine gliding from one pitch to the other
//   "noise SECONDS"              a burst of noise that dies away
// An unknown word, a missing or stray number or one out of range gives false and one line in
// `error` quoting the recipe.
bool synthesise_recipe(std::string_view recipe, int rate, ClipSamples& out, std::string& error);

// The samples of a sound asset: its WAV file (relative to the content folder of `assets`) or
// its recipe. The error names the sound and its file or recipe.
bool load_sound_samples(const Assets& assets, const Sound& sound, int rate, ClipSamples& out,
                        std::string& error);

}  // namespace engine::window
