#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The names a script may press with `key` and `button`: what the window hands the game when a
// player presses the same thing, so that a scripted press means what a real one does and a
// misspelt name fails instead of pressing nothing. Keys are engine/input/key_names.h's.

// The named buttons: "Fire1" and "Fire2", and those the content folder's interface.json adds.
// False with one line when that file cannot be read.
bool named_buttons(const std::filesystem::path& content_dir, std::vector<std::string>& out,
                   std::string& error);

// Empty when `name` is one of `known`, else why not, with a likely intended name when there is
// one: "no named button is named \"Fier1\" (did you mean \"Fire1\"?)".
std::string unknown_name(std::string_view what, std::string_view name,
                         std::span<const std::string_view> known);
// The same for a key (engine/input/key_names.h), with some of the names when none is near.
std::string unknown_key(std::string_view name);

}  // namespace app
