#pragma once

// How the interface draws text: the lines of a Text component, an advertisement's label, in
// the interface's font on a box of reference pixels. The room a text takes is measured in
// text_measure.h, so that the checks that text fits its box agree with what is drawn here.

#include <cstdint>

#include "engine/core/math.h"

struct ImDrawList;
struct ImFont;

namespace engine {
class Text;
enum class TextAlignment;
}  // namespace engine

namespace engine::window {

class ScreenSpace;

// Lines (split at '\n') one under the other, the block centred on the box's height and each line
// put across as `alignment` says. `size` is in screen pixels; a text too small to read is left
// out.
void draw_text(ImDrawList& dl, const ScreenSpace& s, ImFont& font, Vec2 lo, Vec2 hi,
               const char* text, float size, uint32_t color, TextAlignment alignment);

// A Text component on its element's box (reference pixels), dimmed by `shade` with its button.
void draw_text_component(ImDrawList& dl, const ScreenSpace& s, ImFont& font, Vec2 lo, Vec2 hi,
                         const Text& text, float shade);

}  // namespace engine::window
