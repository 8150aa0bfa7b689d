#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine::window {

// A picture of a frame: RGBA, 8 bits a channel, rows from the top.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;

  // The pixel at (x, y), counted from the top left; {0, 0, 0, 0} outside the picture.
  struct Pixel {
    uint8_t r = 0, g = 0, b = 0, a = 0;
  };
  Pixel at(int x, int y) const;
};

// Reads the colour attachment of the bound read framebuffer (width x height) into `out`.
// OpenGL counts rows from the bottom; the picture is turned the right way up.
void read_framebuffer(int width, int height, Picture& out);

// Writes the picture as a PNG file. False with a one-line reason (naming the file) when it
// cannot be written.
bool write_png(const Picture& picture, const std::string& file, std::string& error);

}  // namespace engine::window
