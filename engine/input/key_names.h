#pragma once

#include <span>
#include <string_view>

namespace engine {

// The names keys go by everywhere: content (a control's keys, the window's bindings), scripts
// ("key Escape") and Input. They are the names the window's keyboard reports ("E", "Space",
// "Return", "Escape", "Left Shift", "F11"), so a key written in content is the key the player
// presses.
std::span<const std::string_view> key_names();
bool is_key_name(std::string_view name);

// What a control shows for a key: short enough for a corner of a button ("Esc", "Enter",
// "Shift"); most keys show their name.
std::string_view key_label(std::string_view name);

}  // namespace engine
