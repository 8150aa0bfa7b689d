#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/registry.h"

namespace engine {

// Interface elements are laid out in reference pixels of a canvas this size. A screen shows the
// canvas scaled evenly to fit its narrower side, and the canvas grows along the other side to
// fill the screen, so text and controls keep their shapes at every size and shape of window
// (see RectPlacement).
inline constexpr float kCanvasReferenceWidth = 1280.0f;
inline constexpr float kCanvasReferenceHeight = 720.0f;
inline constexpr Vec2 kCanvasReferenceSize{kCanvasReferenceWidth, kCanvasReferenceHeight};

// The root of an interface drawing. Canvases draw over the scene in ascending sort_order; the
// elements under one draw in scene order, later ones on top.
class Canvas : public Component {
 public:
  int sort_order = 0;

  static void describe(TypeBuilder<Canvas>& t);
};

}  // namespace engine
