/*
 * Works out which button and key names a script may use and words the error for one that is not
 * known. unknown_name() returns an empty string for an exact match; unknown_key() builds on it
 * with the engine's key list, while named_buttons() collects the button list for its caller.
 */
#include "app/input_names.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/content/messages.h"
#include "engine/input/key_names.h"

namespace app {
namespace {

// Changes ASCII letters only, so the result does not depend on the locale.
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

bool named_buttons(const std::filesystem::path& content_dir, std::vector<std::string>& out,
                   std::string& error) {
  out = {"Fire1", "Fire2"};
  const std::filesystem::path file = content_dir / "interface.json";
  std::error_code ec;
  // A missing file is no error: the two built-in buttons stand.
  if (!std::filesystem::exists(file, ec)) return true;
  std::ifstream in(file, std::ios::binary);
  // With exceptions turned off, bad JSON comes back as a discarded value, which the next test
  // refuses.
  const nlohmann::json root = nlohmann::json::parse(in, nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    error = file.string() + ": not a JSON object; its named buttons cannot be read";
    return false;
  }
  const auto buttons = root.find("buttons");
  if (buttons == root.end() || !buttons->is_object()) return true;
  for (auto it = buttons->begin(); it != buttons->end(); ++it) {
    if (engine::content::is_comment_key(it.key())) continue;
    bool known = false;
    // An entry that repeats Fire1 or Fire2 adds no second copy.
    for (const std::string& b : out) known = known || b == it.key();
    if (!known) out.push_back(it.key());
  }
  return true;
}

std::string unknown_name(std::string_view what, std::string_view name,
                         std::span<const std::string_view> known) {
  for (std::string_view k : known) {
    if (k == name) return {};
  }
  std::string why = "no " + std::string(what) + " is named " + engine::content::in_quotes(name);
  // "e" for "E" is the likeliest slip, and among one-letter names every other letter is as near.
  for (std::string_view k : known) {
    if (same_ignoring_case(k, name))
      return why + " (did you mean " + engine::content::in_quotes(k) + "?)";
  }
  return why + engine::content::did_you_mean(
                   name, std::vector<std::string_view>(known.begin(), known.end()));
}

std::string unknown_key(std::string_view name) {
  std::string why = unknown_name("key", name, engine::key_names());
  // A closing bracket at the end means a suggestion was added, so the sample names are left out.
  if (!why.empty() && why.back() != ')') {
    why += " (names are the keyboard's: E, Space, Escape, Return, Left Shift, F11)";
  }
  return why;
}

}  // namespace app
