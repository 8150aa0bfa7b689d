#pragma once

#include <string_view>

#include "engine/core/math.h"

struct ImDrawList;
struct ImFont;

namespace engine::window {

class ScreenSpace;

// The key that works a control, shown in the control's top-left corner: a small dark tab with
// the key's label ("E", "Esc", "Shift"), so a player at a keyboard sees what to press.
struct KeyBadge {
  Vec2 lo{0.0f};  // reference pixels
  Vec2 hi{0.0f};
  float text_size = 0.0f;  // reference pixels
  std::string_view label;
};

// Where the badge for `label` goes on a control that spans lo..hi (reference pixels).
KeyBadge place_key_badge(const ImFont& font, Vec2 lo, Vec2 hi, std::string_view label);

// `shade` dims it with its control (an unusable button).
void draw_key_badge(ImDrawList& dl, const ScreenSpace& s, const ImFont& font, const KeyBadge& badge,
                    float shade);

}  // namespace engine::window
