/*
 * Draws the parts of a button that show its state. The shade from button_shade() is passed on to
 * the face and the key tab, so that they dim together.
 */
#include "engine/window/button_draw.h"

#include <imgui.h>

#include "engine/input/key_names.h"
#include "engine/ui/button.h"
#include "engine/window/interface_layout.h"
#include "engine/window/interface_paint.h"
#include "engine/window/key_badge.h"

namespace engine::window {

float button_shade(const Button* button) {
  if (!button) return 1.0f;
  // Tested before pressed(), so a button made unclickable while held shows 0.45, not 0.75.
  if (!button->clickable) return 0.45f;
  return button->pressed() ? 0.75f : 1.0f;
}

void draw_button_face(ImDrawList& dl, const ScreenSpace& s, Vec2 lo, Vec2 hi, float shade) {
  const ScreenBox box = screen_box(s, lo, hi);
  // The shade darkens the colour but not the opacity: at 0.45 a grey of 0.3 becomes 0.135, still
  // at 0.85 alpha.
  dl.AddRectFilled(box.tl, box.br, color_of(Vec3(0.3f, 0.3f, 0.35f) * shade, 0.85f),
                   8.0f * s.scale());
  dl.AddRect(box.tl, box.br, color_of(Vec3(0.9f) * shade), 8.0f * s.scale(), 0, 2.0f);
}

void draw_button_key(ImDrawList& dl, const ScreenSpace& s, const ImFont& font, Vec2 lo, Vec2 hi,
                     const Button& button, float shade) {
  if (button.keys.empty()) return;
  draw_key_badge(dl, s, font, place_key_badge(font, lo, hi, key_label(button.keys.front())), shade);
}

}  // namespace engine::window
