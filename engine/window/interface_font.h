#pragma once

struct ImFont;
struct ImFontAtlas;

namespace engine::window {

// The interface's typeface: a bold sans from the machine's fonts (set-up installs it), loaded at
// kInterfaceFontLoadSize and drawn at any size. Every text of the interface is drawn, and
// measured, with it.
inline constexpr float kInterfaceFontLoadSize = 48.0f;

// Adds the font to `atlas` (after ImGui's default one, so that anything else drawn through ImGui
// keeps its usual look). Null when none of the font files is there; text then falls back to the
// default font.
ImFont* add_interface_font(ImFontAtlas& atlas);

}  // namespace engine::window
