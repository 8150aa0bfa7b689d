#include "engine/window/key_badge.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "engine/window/interface_layout.h"
#include "engine/window/text_measure.h"

namespace engine::window {
namespace {

// In reference pixels: the gap to the control's edges, and the badge's height, about a quarter
// of the control's within these bounds (so that a line of text centred on the control passes
// under it).
constexpr float kInset = 4.0f;
constexpr float kLeastHeight = 16.0f;
constexpr float kMostHeight = 24.0f;

uint32_t grey(float level, float alpha) {
  const auto byte = [](float v) {
    return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  return IM_COL32(byte(level), byte(level), byte(level), byte(alpha));
}

}  // namespace

KeyBadge place_key_badge(const ImFont& font, Vec2 lo, Vec2 hi, std::string_view label) {
  KeyBadge b;
  b.label = label;
  const float h = std::clamp((hi.y - lo.y) * 0.26f, kLeastHeight, kMostHeight);
  b.text_size = std::round(h * 0.75f);
  const float w = std::max(h, measure_text(font, b.text_size, label).x + 0.45f * h);
  b.lo = Vec2(lo.x + kInset, hi.y - kInset - h);
  b.hi = Vec2(lo.x + kInset + w, hi.y - kInset);
  return b;
}

void draw_key_badge(ImDrawList& dl, const ScreenSpace& s, const ImFont& font, const KeyBadge& badge,
                    float shade) {
  const Vec2 tl = s.to_screen(Vec2(badge.lo.x, badge.hi.y));
  const Vec2 br = s.to_screen(Vec2(badge.hi.x, badge.lo.y));
  const float round = 4.0f * s.scale();
  dl.AddRectFilled(ImVec2(tl.x, tl.y), ImVec2(br.x, br.y), grey(0.08f * shade, 0.8f), round);
  dl.AddRect(ImVec2(tl.x, tl.y), ImVec2(br.x, br.y), grey(0.95f * shade, 0.9f), round, 0,
             std::max(1.0f, s.scale()));
  const float size = badge.text_size * s.scale();
  const Vec2 room = measure_text(font, size, badge.label);
  const ImVec2 at(0.5f * (tl.x + br.x - room.x), 0.5f * (tl.y + br.y - size));
  dl.AddText(const_cast<ImFont*>(&font), size, at, grey(shade, 1.0f), badge.label.data(),
             badge.label.data() + badge.label.size());
}

}  // namespace engine::window
