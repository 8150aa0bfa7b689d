// A script's `key NAME` presses what the window would hand the game for that key, so every name
// the script runner accepts must be one SDL gives a key of a usual keyboard.

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "app/input_names.h"

namespace {

TEST(ScriptKeyNames, AreTheWindowsOwnNamesForKeys) {
  for (std::string_view name : app::key_names()) {
    const std::string text(name);
    // By the key's place on the keyboard: what a layout puts there may be named otherwise.
    const SDL_Scancode key = SDL_GetScancodeFromName(text.c_str());
    ASSERT_NE(key, SDL_SCANCODE_UNKNOWN) << "\"" << text << "\" is no key SDL knows";
    EXPECT_EQ(std::string(SDL_GetScancodeName(key)), text) << "SDL names that key otherwise";
  }
}

}  // namespace
