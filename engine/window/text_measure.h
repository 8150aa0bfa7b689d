#pragma once

#include <string_view>

#include "engine/core/math.h"

struct ImFont;

namespace engine::window {

// How much room a text takes when the interface draws it at `size` (any unit: the result is in
// the same one): the widest of its lines (split at '\n') across, and a line of `size` each up.
// The drawing and the checks that text fits its box measure alike through this.
Vec2 measure_text(const ImFont& font, float size, std::string_view text);

}  // namespace engine::window
