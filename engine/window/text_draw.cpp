/*
 * Splits a string at its newlines and adds each line to the ImGui draw list, placed in a box
 * converted from reference to screen pixels; a Text component's font size is scaled to match
 * before it takes the same path.
 */
#include "engine/window/text_draw.h"

#include <imgui.h>

#include <cfloat>
#include <cstring>

#include "engine/ui/text.h"
#include "engine/window/interface_layout.h"
#include "engine/window/interface_paint.h"

namespace engine::window {

void draw_text(ImDrawList& dl, const ScreenSpace& s, ImFont& font, Vec2 lo, Vec2 hi,
               const char* text, float size, uint32_t color, TextAlignment alignment) {
  // Written negated so that a NaN size is rejected too.
  if (!(size > 0.5f)) return;
  const ScreenBox box = screen_box(s, lo, hi);
  const ImVec2 tl = box.tl;
  const ImVec2 br = box.br;
  int lines = 1;
  for (const char* c = text; *c; ++c) lines += *c == '\n';
  // Top of the first line: three lines of 20 in a box from 100 to 200 start at 120.
  float y = 0.5f * (tl.y + br.y) - 0.5f * size * static_cast<float>(lines);
  const char* line = text;
  while (true) {
    const char* end = std::strchr(line, '\n');
    if (!end) end = line + std::strlen(line);
    const float w = font.CalcTextSizeA(size, FLT_MAX, 0.0f, line, end).x;
    float x = tl.x;
    if (alignment == TextAlignment::Center) x = 0.5f * (tl.x + br.x - w);
    if (alignment == TextAlignment::Right) x = br.x - w;
    dl.AddText(&font, size, ImVec2(x, y), color, line, end);
    // Tested after drawing, so a trailing newline still takes its empty last line, as counted
    // above.
    if (*end == '\0') break;
    line = end + 1;
    y += size;
  }
}

void draw_text_component(ImDrawList& dl, const ScreenSpace& s, ImFont& font, Vec2 lo, Vec2 hi,
                         const Text& text, float shade) {
  if (text.text.empty()) return;
  draw_text(dl, s, font, lo, hi, text.text.c_str(), static_cast<float>(text.font_size) * s.scale(),
            color_of(text.color * shade), text.alignment);
}

}  // namespace engine::window
