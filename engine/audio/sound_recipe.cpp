/*
 * Turns one line of recipe text into a SoundRecipe, or into an error that quotes the line. The
 * text is split into words, the first word picks the form and so how many numbers must follow, and
 * those numbers are then checked against their ranges. `out` is written only once every check has
 * passed, so a failed parse leaves it as it was.
 */
#include "engine/audio/sound_recipe.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace engine {
namespace {

constexpr float kMinHz = 20.0f;
constexpr float kMaxHz = 20000.0f;
constexpr float kMaxSeconds = 60.0f;

// The words are views into `line`, so they last only as long as its text does. Runs of blanks give
// no empty words.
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

// The whole word must be used up: "440Hz" stops at the H and fails. from_chars accepts "inf" and
// "nan", hence the isfinite test.
bool number_of(std::string_view word, float& out) {
  const char* end = word.data() + word.size();
  auto [ptr, ec] = std::from_chars(word.data(), end, out);
  return ec == std::errc() && ptr == end && std::isfinite(out);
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
  // Each form ends with its length: "sweep 200 800 1.5" gives n = {200, 800, 1.5} and reads n[2].
  const float seconds = n[wanted - 1];
  if (!(seconds > 0.0f && seconds <= kMaxSeconds)) {
    error = where + ": the length must be more than 0 and at most 60 seconds";
    return false;
  }
  // Checks the numbers before the length; noise has none, so the loop does not run.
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

}  // namespace engine
