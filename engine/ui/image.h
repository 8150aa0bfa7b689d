#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/registry.h"
#include "engine/ui/unit_float.h"

namespace engine {

// A filled interface rectangle, placed by the object's RectPlacement. `fill` shows a part of
// it, as a bar does: 0 shows nothing, 1 all of it, from the left (fill_horizontal) or from the
// bottom.
class Image : public Component {
 public:
  Vec3 color{1.0f, 1.0f, 1.0f};
  bool fill_horizontal = true;

  static void describe(TypeBuilder<Image>& t);

  float fill() const { return fill_; }
  // Clamps to 0..1; the registered field "fill" clamps the same way.
  void set_fill(float fill) { fill_ = fill; }

 private:
  UnitFloat fill_{1.0f};
};

}  // namespace engine
