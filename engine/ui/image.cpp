/*
 * Registers the image's fields; fill needs no range, since UnitFloat clamps each write.
 */
#include "engine/ui/image.h"

namespace engine {

void Image::describe(TypeBuilder<Image>& t) {
  t.field("fill", &Image::fill_)
      .field("color", &Image::color)
      .range(0, 1)
      .field("fill_horizontal", &Image::fill_horizontal);
}

}  // namespace engine
