/*
 * Binds each public data member of Renderer to a field name in the builder passed in.
 */
#include "engine/render/renderer.h"

namespace engine {

void Renderer::describe(TypeBuilder<Renderer>& t) {
  t.field("mesh", &Renderer::mesh)
      .field("materials", &Renderer::materials)
      .field("cast_shadows", &Renderer::cast_shadows)
      .field("visible", &Renderer::visible);
}

}  // namespace engine
