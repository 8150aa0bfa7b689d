#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/registry.h"

namespace engine {

// Where an interface element sits in its canvas, in reference pixels (see canvas.h) with the
// origin at the canvas's bottom-left corner and y up. The element's centre is the anchor point
// (fractions of the canvas's width and height) moved by `offset`; `size` is its width and
// height. The z parts are unused.
class RectPlacement : public Component {
 public:
  Vec3 anchor{0.5f, 0.5f, 0.0f};
  Vec3 offset{0.0f};
  Vec3 size{100.0f, 100.0f, 0.0f};

  static void describe(TypeBuilder<RectPlacement>& t);

  Vec2 center() const;
  Vec2 min_corner() const;
  Vec2 max_corner() const;
  // Edges count as inside, so that neighbouring elements leave no gap between them.
  bool contains(Vec2 point) const;
};

}  // namespace engine
