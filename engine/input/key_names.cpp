/*
 * Keeps a fixed table of key names and a smaller one of short labels. Both are searched from the
 * start by exact, case-sensitive comparison. The tables are independent, so a key without a label
 * is still valid, and asking for a label does not check that the name is a key.
 */
#include "engine/input/key_names.h"

#include <iterator>

namespace engine {
namespace {

constexpr std::string_view kNames[] = {
    "A",          "B",           "C",         "D",          "E",        "F",         "G",
    "H",          "I",           "J",         "K",          "L",        "M",         "N",
    "O",          "P",           "Q",         "R",          "S",        "T",         "U",
    "V",          "W",           "X",         "Y",          "Z",        "0",         "1",
    "2",          "3",           "4",         "5",          "6",        "7",         "8",
    "9",          "F1",          "F2",        "F3",         "F4",       "F5",        "F6",
    "F7",         "F8",          "F9",        "F10",        "F11",      "F12",       "Escape",
    "Return",     "Space",       "Tab",       "Backspace",  "Delete",   "Insert",    "Home",
    "End",        "PageUp",      "PageDown",  "Up",         "Down",     "Left",      "Right",
    "Left Shift", "Right Shift", "Left Ctrl", "Right Ctrl", "Left Alt", "Right Alt", "Keypad Enter",
    "CapsLock",   "-",           "=",         "[",          "]",        ";",         "'",
    ",",          ".",           "/",         "\\",         "`"};

struct Label {
  std::string_view name;
  std::string_view label;
};
// Labels are not unique: "Return" and "Keypad Enter" both show "Enter", so a label cannot be
// turned back into one name.
constexpr Label kLabels[] = {
    {"Escape", "Esc"},     {"Return", "Enter"},     {"Keypad Enter", "Enter"},
    {"Backspace", "Bksp"}, {"Left Shift", "Shift"}, {"Right Shift", "Shift"},
    {"Left Ctrl", "Ctrl"}, {"Right Ctrl", "Ctrl"},  {"Left Alt", "Alt"},
    {"Right Alt", "Alt"},  {"PageUp", "PgUp"},      {"PageDown", "PgDn"},
    {"Delete", "Del"},     {"Insert", "Ins"},       {"CapsLock", "Caps"}};

}  // namespace

// The span views a table that lives as long as the program, so callers may keep it.
std::span<const std::string_view> key_names() {
  return kNames;
}

bool is_key_name(std::string_view name) {
  for (std::string_view n : kNames) {
    if (n == name) return true;
  }
  return false;
}

std::string_view key_label(std::string_view name) {
  for (const Label& l : kLabels) {
    if (l.name == name) return l.label;
  }
  // Hands back the caller's own view, so it is valid only as long as the text passed in: "F5"
  // gives "F5", and an unknown name comes back unchanged too.
  return name;
}

}  // namespace engine
