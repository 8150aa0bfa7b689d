/*
 * Draws an image as one filled rectangle, cut down to its fill fraction and converted from
 * reference pixels to screen coordinates.
 */
#include "engine/window/image_draw.h"

#include <imgui.h>

#include "engine/ui/image.h"
#include "engine/window/interface_paint.h"

namespace engine::window {

void draw_image(ImDrawList& dl, const ScreenSpace& s, Vec2 lo, Vec2 hi, const Image& image,
                float shade) {
  const float fill = image.fill();
  // The negated test also turns away a NaN fill, which `fill <= 0.0f` would let through.
  if (!(fill > 0.0f)) return;
  Vec2 fill_hi = hi;
  if (image.fill_horizontal) {
    fill_hi.x = lo.x + (hi.x - lo.x) * fill;
  } else {
    fill_hi.y = lo.y + (hi.y - lo.y) * fill;
  }
  const ScreenBox box = screen_box(s, lo, fill_hi);
  dl.AddRectFilled(box.tl, box.br, color_of(image.color * shade));
}

}  // namespace engine::window
