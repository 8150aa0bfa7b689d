/*
 * Registers the canvas's draw order as a named field.
 */
#include "engine/ui/canvas.h"

namespace engine {

void Canvas::describe(TypeBuilder<Canvas>& t) {
  t.field("sort_order", &Canvas::sort_order);
}

}  // namespace engine
