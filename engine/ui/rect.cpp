#include "engine/ui/rect.h"

#include <cmath>

#include "engine/ui/canvas.h"

namespace engine {

void RectPlacement::describe(TypeBuilder<RectPlacement>& t) {
  t.field("anchor", &RectPlacement::anchor)
      .field("offset", &RectPlacement::offset)
      .field("size", &RectPlacement::size)
      .at_least(0);
}

Vec2 RectPlacement::center() const {
  return Vec2(anchor.x * kCanvasReferenceWidth + offset.x,
              anchor.y * kCanvasReferenceHeight + offset.y);
}

// A negative size written in content flips nothing: it is the same rectangle.
Vec2 RectPlacement::min_corner() const {
  return center() - 0.5f * Vec2(std::fabs(size.x), std::fabs(size.y));
}

Vec2 RectPlacement::max_corner() const {
  return center() + 0.5f * Vec2(std::fabs(size.x), std::fabs(size.y));
}

bool RectPlacement::contains(Vec2 point) const {
  const Vec2 lo = min_corner();
  const Vec2 hi = max_corner();
  return point.x >= lo.x && point.x <= hi.x && point.y >= lo.y && point.y <= hi.y;
}

}  // namespace engine
