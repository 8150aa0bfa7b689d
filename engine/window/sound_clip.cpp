/*
 * Turns a sound asset, either a WAV file or a one-line recipe, into mono float samples at the rate
 * the caller asks for. load_sound_samples picks the route: a file is read whole into memory,
 * checked, decoded by SDL and converted, while a recipe is parsed and then computed sample by
 * sample as a sine or as noise. Failures come back as false with one line of text, and each layer
 * puts its own subject in front of the reason it got from below.
 */
#include "engine/window/sound_clip.h"

#include "engine/audio/sound_recipe.h"
#include "engine/audio/wav_check.h"

#include <SDL.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>

namespace engine::window {
namespace {

constexpr float kRecipeLevel = 0.5f;  // synthesised clips leave headroom for the mix
constexpr float kEdgeSeconds = 0.005f;
constexpr float kToneReleaseSeconds = 0.02f;

std::string in_quotes(std::string_view s) {
  return "\"" + std::string(s) + "\"";
}

// Fades the first and last few milliseconds so that a clip starts and stops without a click.
float edge_envelope(size_t i, size_t count, int rate, float release_seconds) {
  // Both ramps are linear and the lower one wins where they overlap. At a rate of 1000, sample 0
  // gets 0, sample 1 gets 0.2 and sample 5 gets 1. The last sample has one sample left, so it ends
  // near zero rather than on it.
  const float t = static_cast<float>(i) / rate;
  const float left = static_cast<float>(count - i) / rate;
  float env = 1.0f;
  if (t < kEdgeSeconds) env = t / kEdgeSeconds;
  if (left < release_seconds) env = std::min(env, left / release_seconds);
  return env;
}

// The phase is summed step by step instead of computed from the time, so the wave stays continuous
// while the pitch glides. With equal pitches the same loop gives a steady tone.
void synth_sine(float from_hz, float to_hz, float seconds, int rate, ClipSamples& out) {
  const size_t count = static_cast<size_t>(std::lround(seconds * rate));
  out.samples.resize(count);
  out.rate = rate;
  double phase = 0.0;
  // A short tone gives at most half its length to the release: 0.01 s long, it fades over 0.005 s
  // instead of 0.02 s.
  const float release = std::min(kToneReleaseSeconds, seconds * 0.5f);
  for (size_t i = 0; i < count; ++i) {
    // Runs from exactly 0 to exactly 1, so the last sample reaches to_hz; a single sample would
    // otherwise divide zero by zero.
    const float k = count > 1 ? static_cast<float>(i) / (count - 1) : 0.0f;
    const float hz = from_hz + (to_hz - from_hz) * k;
    out.samples[i] =
        kRecipeLevel * edge_envelope(i, count, rate, release) * static_cast<float>(std::sin(phase));
    phase += 2.0 * std::numbers::pi * hz / rate;
    // Taking off a whole turn leaves the sine unchanged and keeps the phase small, so precision
    // does not fade over a long clip.
    if (phase > 2.0 * std::numbers::pi) phase -= 2.0 * std::numbers::pi;
  }
}

void synth_noise(float seconds, int rate, ClipSamples& out) {
  const size_t count = static_cast<size_t>(std::lround(seconds * rate));
  out.samples.resize(count);
  out.rate = rate;
  uint32_t state = 0x9e3779b9u;  // fixed, so that a recipe always sounds the same
  for (size_t i = 0; i < count; ++i) {
    // A xorshift step: the state must never start at zero, since zero would stay zero and give
    // silence.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Maps the 32-bit state onto -1 to 1; 0x80000000 becomes 0.
    const float white = static_cast<float>(state) / 2147483648.0f - 1.0f;
    const float t = static_cast<float>(i) / rate;
    // Down by 40 dB at the end of the clip.
    const float decay = std::exp(-4.6f * t / seconds);
    out.samples[i] = kRecipeLevel * decay * edge_envelope(i, count, rate, kEdgeSeconds) * white;
  }
}

}  // namespace

// `out` is written only after the last check, so a failed decode leaves it as it was.
bool decode_wav_memory(const void* data, size_t size, std::string_view shown_name, int rate,
                       ClipSamples& out, std::string& error) {
  const std::string name = in_quotes(shown_name);
  if (rate <= 0) {
    error = name + ": no output rate to convert to";
    return false;
  }
  // SDL's loader allocates whatever sizes the header claims; our own check goes first, so that
  // a damaged header is refused instead of running the process out of memory.
  WavFacts facts;
  std::string why;
  if (!check_wav(data, size, facts, why)) {
    error = name + ": " + why;
    return false;
  }
  // A truncated data chunk is a damaged file, not a shorter sound.
  SDL_SetHint(SDL_HINT_WAVE_TRUNCATION, "strict");
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (!rw) {
    error = name + ": cannot be read (" + SDL_GetError() + ")";
    return false;
  }
  SDL_AudioSpec loaded;
  Uint8* wav = nullptr;
  Uint32 wav_bytes = 0;
  // The 1 hands `rw` to SDL, which closes it on failure too, so no path here closes it.
  if (!SDL_LoadWAV_RW(rw, 1, &loaded, &wav, &wav_bytes)) {
    error = name + ": not a readable WAV file (" + SDL_GetError() + ")";
    return false;
  }
  const int frame_bytes = SDL_AUDIO_BITSIZE(loaded.format) / 8 * loaded.channels;
  // Less than one whole frame counts as empty; a 16-bit stereo frame takes 4 bytes.
  if (wav_bytes == 0 || frame_bytes == 0 || wav_bytes < static_cast<Uint32>(frame_bytes)) {
    SDL_FreeWAV(wav);
    error = name + ": the WAV file holds no samples";
    return false;
  }
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, loaded.format, loaded.channels, loaded.freq, AUDIO_F32SYS, 1, rate) <
      0) {
    SDL_FreeWAV(wav);
    error = name + ": its sample format cannot be converted (" + SDL_GetError() + ")";
    return false;
  }
  // SDL converts in place, so the buffer must hold the largest intermediate size, len_mult times
  // the input.
  std::vector<Uint8> buffer(static_cast<size_t>(wav_bytes) * std::max(cvt.len_mult, 1));
  std::memcpy(buffer.data(), wav, wav_bytes);
  SDL_FreeWAV(wav);
  cvt.buf = buffer.data();
  cvt.len = static_cast<int>(wav_bytes);
  size_t converted_bytes = wav_bytes;
  // When the data is already mono float at `rate`, nothing runs and the byte count stays that of
  // the file.
  if (cvt.needed) {
    if (SDL_ConvertAudio(&cvt) < 0) {
      error = name + ": conversion failed (" + SDL_GetError() + ")";
      return false;
    }
    converted_bytes = static_cast<size_t>(cvt.len_cvt);
  }
  // A few samples at a high rate can convert to none at the output's rate.
  if (converted_bytes < sizeof(float)) {
    error = name + ": the WAV file holds no samples";
    return false;
  }
  out.rate = rate;
  out.samples.resize(converted_bytes / sizeof(float));
  std::memcpy(out.samples.data(), buffer.data(), out.samples.size() * sizeof(float));
  return true;
}

bool decode_wav_file(const std::filesystem::path& file, std::string_view shown_name, int rate,
                     ClipSamples& out, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = in_quotes(shown_name) + ": cannot be opened";
    return false;
  }
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = in_quotes(shown_name) + ": cannot be read";
    return false;
  }
  return decode_wav_memory(bytes.data(), bytes.size(), shown_name, rate, out, error);
}

bool synthesise_recipe(std::string_view recipe, int rate, ClipSamples& out, std::string& error) {
  if (rate <= 0) {
    error = "recipe " + in_quotes(recipe) + ": no output rate to synthesise at";
    return false;
  }
  SoundRecipe parsed;
  if (!parse_sound_recipe(recipe, parsed, error)) return false;
  if (parsed.kind == SoundRecipe::Kind::Noise) {
    synth_noise(parsed.seconds, rate, out);
  } else {
    synth_sine(parsed.from_hz, parsed.to_hz, parsed.seconds, rate, out);
  }
  // The length is rounded to whole samples, so 0.00001 s at 44100 is 0.44 of a sample and gives
  // none.
  if (out.samples.empty()) {
    error = "recipe " + in_quotes(recipe) + ": too short to hold a sample";
    return false;
  }
  return true;
}

bool load_sound_samples(const Assets& assets, const Sound& sound, int rate, ClipSamples& out,
                        std::string& error) {
  const std::string where = "sound " + in_quotes(sound.name);
  std::string why;
  // A file takes precedence over a recipe, and one that fails to load does not fall back to it.
  if (!sound.file.empty()) {
    std::filesystem::path full;
    if (!assets.resolve_path(sound.file, full, why) ||
        !decode_wav_file(full, sound.file, rate, out, why)) {
      error = where + ": " + why;
      return false;
    }
    return true;
  }
  if (sound.recipe.empty()) {
    error = where + ": has neither a file nor a recipe";
    return false;
  }
  if (!synthesise_recipe(sound.recipe, rate, out, why)) {
    error = where + ": " + why;
    return false;
  }
  return true;
}

}  // namespace engine::window
