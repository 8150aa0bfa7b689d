// A script's `key NAME` presses what the window would hand the game for that key, so every name
// the script runner accepts must be one SDL gives a key.

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "app/input_names.h"

namespace {

TEST(ScriptKeyNames, AreTheWindowsOwnNamesForKeys) {
  for (std::string_view name : app::key_names()) {
    const std::string text(name);
    const SDL_Keycode key = SDL_GetKeyFromName(text.c_str());
    ASSERT_NE(key, SDLK_UNKNOWN) << "\"" << text << "\" is no key SDL knows";
    EXPECT_EQ(std::string(SDL_GetKeyName(key)), text)
        << "the window would hand the game another name";
  }
}

}  // namespace
