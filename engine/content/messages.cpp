/*
 * Words the variable parts of error messages: quoted names, a short view of a JSON value, and a
 * suggestion for a misspelt name. Arrays and objects stop rendering once the text passes a shared
 * length limit, and describe_json takes that excess as its sign to give a summary or a cut
 * instead.
 */
#include "engine/content/messages.h"

#include <algorithm>

namespace engine::content {
namespace {

// Counted in bytes of UTF-8, not in characters.
constexpr size_t kLongestShown = 48;

// Edit distance where swapping two neighbouring letters costs one, the commonest typo.
size_t typo_distance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance between the first i letters of a and the first j of b, so the edges
  // are plain insertions or deletions.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // The last two letters are each other's swap: "psoition" against "position" costs 1 here,
      // where substitutions alone would cost 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// Written the way a person types JSON, with a space after commas and colons.
void render(const nlohmann::json& j, std::string& out) {
  if (j.is_array()) {
    out += '[';
    // `out` is shared by all levels of the recursion, so the limit covers the whole text. Stopping
    // early leaves it above the limit, which tells describe_json that the text is incomplete.
    for (size_t i = 0; i < j.size() && out.size() <= kLongestShown; ++i) {
      if (i) out += ", ";
      render(j[i], out);
    }
    out += ']';
  } else if (j.is_object()) {
    out += '{';
    bool first = true;
    for (const auto& [key, value] : j.items()) {
      if (out.size() > kLongestShown) break;
      if (!first) out += ", ";
      first = false;
      render(nlohmann::json(key), out);
      out += ": ";
      render(value, out);
    }
    out += '}';
  } else {
    // Replacing bad UTF-8 keeps dump() from throwing on text that came from a broken file.
    out += j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
}

}  // namespace

std::string in_quotes(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  out += text;
  out += '"';
  return out;
}

std::string describe_json(const nlohmann::json& j) {
  std::string text;
  render(j, text);
  if (text.size() <= kLongestShown) return text;
  if (j.is_array()) return "an array of " + std::to_string(j.size()) + " values";
  if (j.is_object()) return "an object";
  // Long strings end up here; an array or object cut in the middle would lose its closing bracket.
  return text.substr(0, kLongestShown) + "...";
}

std::string did_you_mean(std::string_view wrong, const std::vector<std::string_view>& candidates) {
  // A short name would resemble too many others at two edits, so up to three letters allow one:
  // "tga" still finds "tag". On a tie the earlier candidate stays.
  const size_t allowed = wrong.size() <= 3 ? 1 : 2;
  std::string_view best;
  size_t best_distance = allowed + 1;
  for (std::string_view c : candidates) {
    const size_t d = typo_distance(wrong, c);
    if (d < best_distance) {
      best = c;
      best_distance = d;
    }
  }
  if (best_distance > allowed) return {};
  return " (did you mean " + in_quotes(best) + "?)";
}

}  // namespace engine::content
