#include "engine/ui/text.h"

namespace engine {

void Text::describe(TypeBuilder<Text>& t) {
  t.field("text", &Text::text)
      .field("font_size", &Text::font_size)
      .field("color", &Text::color)
      .enum_field("alignment", &Text::alignment,
                  {{"left", static_cast<int>(TextAlignment::Left)},
                   {"center", static_cast<int>(TextAlignment::Center)},
                   {"right", static_cast<int>(TextAlignment::Right)}});
}

}  // namespace engine
