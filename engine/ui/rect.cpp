/*
 * Works out an element's rectangle from its placement and the canvas size passed in. The corners
 * lie half an extent either side of the centre, and contains() tests against those corners, so a
 * hit test must be given the same canvas size as the drawing.
 */
#include "engine/ui/rect.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/canvas.h"

namespace engine {

void RectPlacement::describe(TypeBuilder<RectPlacement>& t) {
  t.field("anchor", &RectPlacement::anchor)
      .field("offset", &RectPlacement::offset)
      .field("size", &RectPlacement::size)
      .at_least(0)
      .field("fill_width", &RectPlacement::fill_width)
      .field("fill_height", &RectPlacement::fill_height);
}

// Anchor x 1 with offset -60 gives 1220 on a canvas 1280 wide and 1540 on one 1600 wide.
Vec2 RectPlacement::center(Vec2 canvas) const {
  return Vec2(anchor.x * canvas.x + offset.x, anchor.y * canvas.y + offset.y);
}

// A negative size written in content flips nothing: it is the same rectangle.
Vec2 RectPlacement::extent(Vec2 canvas) const {
  // When filling, size is what is left free: 1280 less 40 gives 1240. A size larger than the
  // canvas gives 0, never a negative extent.
  return Vec2(fill_width ? std::max(canvas.x - std::fabs(size.x), 0.0f) : std::fabs(size.x),
              fill_height ? std::max(canvas.y - std::fabs(size.y), 0.0f) : std::fabs(size.y));
}

Vec2 RectPlacement::min_corner(Vec2 canvas) const {
  return center(canvas) - 0.5f * extent(canvas);
}

Vec2 RectPlacement::max_corner(Vec2 canvas) const {
  return center(canvas) + 0.5f * extent(canvas);
}

bool RectPlacement::contains(Vec2 point, Vec2 canvas) const {
  const Vec2 lo = min_corner(canvas);
  const Vec2 hi = max_corner(canvas);
  return point.x >= lo.x && point.x <= hi.x && point.y >= lo.y && point.y <= hi.y;
}

}  // namespace engine
