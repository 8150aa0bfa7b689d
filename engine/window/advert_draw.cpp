/*
 * Draws the advertisement placeholders straight into an ImGui draw list. The boxes come from one
 * AdvertLayout made for the current canvas, and two local helpers turn them into screen boxes and
 * centred labels. The banner follows the advertising service, while the two panels follow only the
 * open flags. Later calls paint over earlier ones, so each panel comes before its label and close
 * control.
 */
#include "engine/window/advert_draw.h"

#include <imgui.h>

#include <cstdint>

#include "engine/ads/advertising.h"
#include "engine/ui/text.h"
#include "engine/window/interface_layout.h"
#include "engine/window/interface_paint.h"
#include "engine/window/text_draw.h"

namespace engine::window {

void draw_adverts(ImDrawList& dl, const ScreenSpace& s, ImFont& font, const Advertising* ads,
                  OpenAdverts open) {
  const AdvertLayout boxes(s.canvas());
  auto box = [&](const ReferenceBox& b, uint32_t fill, uint32_t border) {
    const ScreenBox on_screen = screen_box(s, b.lo, b.hi);
    dl.AddRectFilled(on_screen.tl, on_screen.br, fill);
    // A border of 0 means no outline.
    if (border) dl.AddRect(on_screen.tl, on_screen.br, border, 0.0f, 0, 2.0f);
  };
  auto label = [&](const ReferenceBox& b, const char* text, float size) {
    // Label sizes are in reference pixels and grow with the screen scale, as the boxes do.
    draw_text(dl, s, font, b.lo, b.hi, text, size * s.scale(), IM_COL32(255, 255, 255, 255),
              TextAlignment::Center);
  };
  // The null test must come first, as a world may have no advertising service.
  if (ads && ads->banner_visible() && ads->loaded(AdKind::Banner)) {
    box(boxes.banner, IM_COL32(30, 90, 160, 255), IM_COL32(230, 230, 240, 255));
    label(boxes.banner, "Advertisement", 22.0f);
  }
  // The full-screen advertisement hides this panel, so it is skipped until that one closes.
  if (open.rewarded && !open.interstitial) {
    box(boxes.rewarded, IM_COL32(70, 40, 110, 245), IM_COL32(240, 220, 255, 255));
    label(boxes.rewarded, "Rewarded video\n(placeholder)", 34.0f);
    box(boxes.rewarded_close, IM_COL32(200, 60, 60, 255), 0);
    label(boxes.rewarded_close, "X", 36.0f);
  }
  if (open.interstitial) {
    box(boxes.interstitial, IM_COL32(20, 110, 70, 250), 0);
    label(boxes.interstitial, "Advertisement\n(placeholder)", 56.0f);
    box(boxes.interstitial_close, IM_COL32(200, 60, 60, 255), 0);
    label(boxes.interstitial_close, "X", 40.0f);
  }
}

}  // namespace engine::window
