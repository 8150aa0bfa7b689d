/*
 * Walks the text line by line, keeping the greatest width and counting lines for the height.
 */
#include "engine/window/text_measure.h"

#include <imgui.h>

#include <algorithm>

namespace engine::window {

Vec2 measure_text(const ImFont& font, float size, std::string_view text) {
  float widest = 0.0f;
  int lines = 0;
  size_t start = 0;
  while (true) {
    // With no newline left, find gives npos, which min turns into the text's end.
    const size_t end = std::min(text.find('\n', start), text.size());
    const char* b = text.data() + start;
    const char* e = text.data() + end;
    widest = std::max(widest, font.CalcTextSizeA(size, FLT_MAX, 0.0f, b, e).x);
    ++lines;
    if (end >= text.size()) break;
    start = end + 1;
  }
  return {widest, size * static_cast<float>(lines)};
}

}  // namespace engine::window
