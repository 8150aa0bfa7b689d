/*
 * Adds each overlay box to the draw list as fill, border and text, in index order, so a later box
 * covers an earlier one where they overlap.
 */
#include "engine/window/overlay_draw.h"

#include <imgui.h>

#include <algorithm>

#include "engine/ui/overlay.h"

namespace engine::window {

void draw_overlay_boxes(ImDrawList& dl, ImFont& font, const Overlay& overlay) {
  for (size_t i = 0; i < overlay.box_count(); ++i) {
    const OverlayBox& b = overlay.boxes()[i];
    const ImVec2 tl(static_cast<float>(b.x), static_cast<float>(b.y));
    const ImVec2 br(static_cast<float>(b.x + b.width), static_cast<float>(b.y + b.height));
    dl.AddRectFilled(tl, br, IM_COL32(0, 0, 0, 170));
    dl.AddRect(tl, br, IM_COL32(255, 255, 255, 200));
    // The text fills most of the box's height, and stays readable in a thin one.
    const float size = std::max(8.0f, 0.8f * static_cast<float>(b.height));
    const char* text = b.text.c_str();
    // Centres the line by height: a 20 pixel box gets 16 pixel text 2 down, while a 6 pixel box
    // keeps 8 pixel text, which starts 1 above it.
    dl.AddText(&font, size, ImVec2(tl.x + 4.0f, tl.y + 0.5f * (br.y - tl.y - size)),
               IM_COL32(255, 255, 255, 255), text, text + b.text.size());
  }
}

}  // namespace engine::window
