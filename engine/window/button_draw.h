#pragma once

// How the interface shows a Button: its state as a shade over everything drawn for it, a face
// of its own when it has no picture, and the key that works it in a tab at its corner (the tab
// itself is key_badge.h).

#include "engine/core/math.h"

struct ImDrawList;
struct ImFont;

namespace engine {
class Button;
}  // namespace engine

namespace engine::window {

class ScreenSpace;

// 1 for anything that is no button; a button that cannot be used shows dimmed, one held down a
// little darker.
float button_shade(const Button* button);

// A button with no picture of its own still has to be seen, and seen to be pressed: a rounded
// grey face with a light border on lo..hi (reference pixels).
void draw_button_face(ImDrawList& dl, const ScreenSpace& s, Vec2 lo, Vec2 hi, float shade);

// The first of the button's keys, in a tab at the corner of lo..hi; nothing when no key works it.
void draw_button_key(ImDrawList& dl, const ScreenSpace& s, const ImFont& font, Vec2 lo, Vec2 hi,
                     const Button& button, float shade);

}  // namespace engine::window
