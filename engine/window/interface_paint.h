#pragma once

// What every control's drawing hands to Dear ImGui: a colour packed as ImGui takes it, and a box
// of reference pixels (origin bottom left, y up) as the screen corners ImGui draws between.

#include <imgui.h>

#include <cstdint>

#include "engine/core/math.h"

namespace engine::window {

class ScreenSpace;

// Channels outside 0..1 are clamped, and one that is no number reads as 0: a colour from content
// or a script never wraps round.
uint32_t color_of(const Vec3& color, float alpha = 1.0f);

inline ImVec2 im(Vec2 v) {
  return ImVec2(v.x, v.y);
}

// A reference-pixel box lo..hi on the screen: `tl` top left, `br` bottom right.
struct ScreenBox {
  ImVec2 tl;
  ImVec2 br;
};
ScreenBox screen_box(const ScreenSpace& s, Vec2 lo, Vec2 hi);

}  // namespace engine::window
