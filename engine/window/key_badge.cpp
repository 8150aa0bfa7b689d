#include "engine/window/key_badge.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "engine/window/interface_layout.h"
#include "engine/window/interface_paint.h"
#include "engine/window/text_measure.h"

namespace engine::window {
namespace {

// In reference pixels: the gap to the control's edges, and the badge's height, about a quarter
// of the control's within these bounds (so that a line of text centred on the control passes
// under it).
constexpr float kInset = 4.0f;
constexpr float kLeastHeight = 16.0f;
constexpr float kMostHeight = 24.0f;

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
  const ScreenBox box = screen_box(s, badge.lo, badge.hi);
  const ImVec2 tl = box.tl;
  const ImVec2 br = box.br;
  const float round = 4.0f * s.scale();
  dl.AddRectFilled(tl, br, color_of(Vec3(0.08f * shade), 0.8f), round);
  dl.AddRect(tl, br, color_of(Vec3(0.95f * shade), 0.9f), round, 0, std::max(1.0f, s.scale()));
  const float size = badge.text_size * s.scale();
  const Vec2 room = measure_text(font, size, badge.label);
  const ImVec2 at(0.5f * (tl.x + br.x - room.x), 0.5f * (tl.y + br.y - size));
  dl.AddText(const_cast<ImFont*>(&font), size, at, color_of(Vec3(shade)), badge.label.data(),
             badge.label.data() + badge.label.size());
}

}  // namespace engine::window
