#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/registry.h"
#include "engine/ui/canvas.h"

namespace engine {

// Where an interface element sits in its canvas, in reference pixels (see canvas.h) with the
// origin at the canvas's bottom-left corner and y up. The element's centre is the anchor point
// (fractions of the canvas's width and height) moved by `offset`; `size` is its width and
// height. The z parts are unused.
//
// A canvas is at least the reference size and grows along one side on a screen of another
// shape (kCanvasReferenceWidth x kCanvasReferenceHeight scaled to fit, the rest added), so an
// element anchored to an edge or a corner keeps to it and one anchored to the middle keeps to
// the middle. `fill_width` and `fill_height` stretch an element across the whole canvas on
// that side, less its size on that side (0 for edge to edge).
class RectPlacement : public Component {
 public:
  Vec3 anchor{0.5f, 0.5f, 0.0f};
  Vec3 offset{0.0f};
  Vec3 size{100.0f, 100.0f, 0.0f};
  bool fill_width = false;
  bool fill_height = false;

  static void describe(TypeBuilder<RectPlacement>& t);

  // In a canvas of `canvas` reference pixels.
  Vec2 center(Vec2 canvas = kCanvasReferenceSize) const;
  Vec2 extent(Vec2 canvas = kCanvasReferenceSize) const;
  Vec2 min_corner(Vec2 canvas = kCanvasReferenceSize) const;
  Vec2 max_corner(Vec2 canvas = kCanvasReferenceSize) const;
  // Edges count as inside, so that neighbouring elements leave no gap between them.
  bool contains(Vec2 point, Vec2 canvas = kCanvasReferenceSize) const;
};

}  // namespace engine
