#pragma once

#include <string>
#include <string_view>

namespace engine {

// A synthesised sound as content writes it: "tone HZ SECONDS", "sweep FROM_HZ TO_HZ SECONDS" or
// "noise SECONDS". The content loader reads it to refuse a bad one at load and to know the
// sound's length; the sound output reads it again to make the samples.
struct SoundRecipe {
  enum class Kind { Tone, Sweep, Noise };
  Kind kind = Kind::Tone;
  float from_hz = 0.0f;
  float to_hz = 0.0f;
  float seconds = 0.0f;
};

// False with one line naming the recipe and what was wrong.
bool parse_sound_recipe(std::string_view text, SoundRecipe& out, std::string& error);

// The length in seconds of a PCM WAV file's data, read from its header alone. False with a
// reason (not a RIFF/WAVE file, no format or data chunk, a truncated data chunk).
bool wav_file_seconds(const std::string& path, float& seconds, std::string& error);

}  // namespace engine
