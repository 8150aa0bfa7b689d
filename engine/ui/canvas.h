#pragma once

#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace engine {

// Interface elements are laid out in reference pixels of a canvas this size; the screen scales
// the whole canvas, so a layout looks the same at every resolution.
inline constexpr float kCanvasReferenceWidth = 1280.0f;
inline constexpr float kCanvasReferenceHeight = 720.0f;

// The root of an interface drawing. Canvases draw over the scene in ascending sort_order; the
// elements under one draw in scene order, later ones on top.
class Canvas : public Component {
 public:
  int sort_order = 0;

  static void describe(TypeBuilder<Canvas>& t);
};

}  // namespace engine
