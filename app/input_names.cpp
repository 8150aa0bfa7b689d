#include "app/input_names.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/content/messages.h"

namespace app {
namespace {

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

const std::vector<std::string_view>& key_names() {
  // The keys of a usual keyboard, named as SDL names them (a window test holds the two together).
  static const std::vector<std::string_view> names = {
      "A",          "B",          "C",         "D",        "E",          "F",
      "G",          "H",          "I",         "J",        "K",          "L",
      "M",          "N",          "O",         "P",        "Q",          "R",
      "S",          "T",          "U",         "V",        "W",          "X",
      "Y",          "Z",          "0",         "1",        "2",          "3",
      "4",          "5",          "6",         "7",        "8",          "9",
      "Return",     "Escape",     "Backspace", "Tab",      "Space",      "-",
      "=",          "[",          "]",         "\\",       ";",          "'",
      "`",          ",",          ".",         "/",        "CapsLock",   "F1",
      "F2",         "F3",         "F4",        "F5",       "F6",         "F7",
      "F8",         "F9",         "F10",       "F11",      "F12",        "PrintScreen",
      "ScrollLock", "Pause",      "Insert",    "Home",     "PageUp",     "Delete",
      "End",        "PageDown",   "Right",     "Left",     "Down",       "Up",
      "Numlock",    "Keypad /",   "Keypad *",  "Keypad -", "Keypad +",   "Keypad Enter",
      "Keypad 0",   "Keypad 1",   "Keypad 2",  "Keypad 3", "Keypad 4",   "Keypad 5",
      "Keypad 6",   "Keypad 7",   "Keypad 8",  "Keypad 9", "Keypad .",   "Menu",
      "Left Ctrl",  "Left Shift", "Left Alt",  "Left GUI", "Right Ctrl", "Right Shift",
      "Right Alt",  "Right GUI"};
  return names;
}

bool named_buttons(const std::filesystem::path& content_dir, std::vector<std::string>& out,
                   std::string& error) {
  out = {"Fire1", "Fire2"};
  const std::filesystem::path file = content_dir / "interface.json";
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return true;
  std::ifstream in(file, std::ios::binary);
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
    for (const std::string& b : out) known = known || b == it.key();
    if (!known) out.push_back(it.key());
  }
  return true;
}

std::string unknown_name(std::string_view what, std::string_view name,
                         const std::vector<std::string_view>& known) {
  for (std::string_view k : known) {
    if (k == name) return {};
  }
  std::string why = "no " + std::string(what) + " is named " + engine::content::in_quotes(name);
  // "e" for "E" is the likeliest slip, and among one-letter names every other letter is as near.
  for (std::string_view k : known) {
    if (same_ignoring_case(k, name))
      return why + " (did you mean " + engine::content::in_quotes(k) + "?)";
  }
  return why + engine::content::did_you_mean(name, known);
}

}  // namespace app
