// Content and a script's `key NAME` name keys as the window's keyboard reports them, so every
// name the engine knows must be one SDL gives a key of a usual keyboard.

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/input/key_names.h"

namespace {

TEST(ScriptKeyNames, AreTheWindowsOwnNamesForKeys) {
  for (std::string_view name : engine::key_names()) {
    const std::string text(name);
    // By the key's place on the keyboard: what a layout puts there may be named otherwise.
    const SDL_Scancode key = SDL_GetScancodeFromName(text.c_str());
    ASSERT_NE(key, SDL_SCANCODE_UNKNOWN) << "\"" << text << "\" is no key SDL knows";
    EXPECT_EQ(std::string(SDL_GetScancodeName(key)), text) << "SDL names that key otherwise";
  }
}

}  // namespace
