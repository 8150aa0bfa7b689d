#pragma once

#include <string>
#include <string_view>

// The content loader finds the WAV check (wav_file_seconds) here too.
#include "engine/audio/wav_check.h"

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

}  // namespace engine
