#pragma once

// How the interface draws an Image: its box filled with its colour, as far as its fill reaches
// (a bar: from the left, or from the bottom).

#include "engine/core/math.h"

struct ImDrawList;

namespace engine {
class Image;
}  // namespace engine

namespace engine::window {

class ScreenSpace;

// On its element's box lo..hi (reference pixels), dimmed by `shade` with its button.
void draw_image(ImDrawList& dl, const ScreenSpace& s, Vec2 lo, Vec2 hi, const Image& image,
                float shade);

}  // namespace engine::window
