/*
 * Registers the text fields, with alignment written by name in content, and formats counters into
 * the existing string.
 */
#include "engine/ui/text.h"

#include <charconv>

namespace engine {

void Text::describe(TypeBuilder<Text>& t) {
  t.field("text", &Text::text)
      .field("font_size", &Text::font_size)
      .above(0)
      .field("color", &Text::color)
      .range(0, 1)
      .enum_field("alignment", &Text::alignment,
                  {{"left", static_cast<int>(TextAlignment::Left)},
                   {"center", static_cast<int>(TextAlignment::Center)},
                   {"right", static_cast<int>(TextAlignment::Right)}});
}

void Text::set_number(int32_t value) {
  // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of room.
  // to_chars writes no terminator, hence the end pointer below.
  char digits[16];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  text.assign(digits, result.ptr);
}

}  // namespace engine
