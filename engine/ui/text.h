#pragma once

#include <cstdint>
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/registry.h"

namespace engine {

enum class TextAlignment { Left, Center, Right };

// A line (or lines, split at '\n') of interface text, placed by the object's RectPlacement.
class Text : public Component {
 public:
  std::string text;
  int font_size = 24;  // reference pixels
  Vec3 color{1.0f, 1.0f, 1.0f};
  TextAlignment alignment = TextAlignment::Left;

  static void describe(TypeBuilder<Text>& t);

  // Shows a whole number. Counters change during play; this reuses the string's room instead of
  // building a new string each time.
  void set_number(int32_t value);
};

}  // namespace engine
