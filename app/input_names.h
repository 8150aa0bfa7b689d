#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The names a script may press with `key` and `button`: what the window hands the game when a
// player presses the same thing, so that a scripted press means what a real one does and a
// misspelt name fails instead of pressing nothing.

// The keyboard's keys by the window's names for them ("E", "Space", "Left Ctrl").
const std::vector<std::string_view>& key_names();

// The named buttons: "Fire1" and "Fire2", and those the content folder's interface.json adds.
// False with one line when that file cannot be read.
bool named_buttons(const std::filesystem::path& content_dir, std::vector<std::string>& out,
                   std::string& error);

// Empty when `name` is one of `known`, else why not, with a likely intended name when there is
// one: "no key is named \"e\" (did you mean \"E\"?)".
std::string unknown_name(std::string_view what, std::string_view name,
                         const std::vector<std::string_view>& known);

}  // namespace app
