/*
 * Converts colours and reference boxes into the values ImGui draws with.
 */
#include "engine/window/interface_paint.h"

#include <algorithm>
#include <cmath>

#include "engine/window/interface_layout.h"

namespace engine::window {

uint32_t color_of(const Vec3& c, float alpha) {
  auto byte = [](float v) {
    // Rounds to nearest, so 0.5 gives 128.
    return static_cast<uint32_t>(
        std::lround(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 255.0f));
  };
  return IM_COL32(byte(c.x), byte(c.y), byte(c.z), byte(alpha));
}

// Because y flips, the top-left corner takes its height from hi.
ScreenBox screen_box(const ScreenSpace& s, Vec2 lo, Vec2 hi) {
  return {im(s.to_screen(Vec2(lo.x, hi.y))), im(s.to_screen(Vec2(hi.x, lo.y)))};
}

}  // namespace engine::window
