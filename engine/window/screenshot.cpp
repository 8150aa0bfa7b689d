/*
 * Carries a frame from OpenGL to a PNG file through a Picture, whose rows are tightly packed at
 * width * 4 bytes. Reading turns the rows over and makes them opaque; writing checks the size and
 * folder before handing the bytes to stb.
 */
#include "engine/window/screenshot.h"

#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace engine::window {

Picture::Pixel Picture::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {};
  // Widened before multiplying, so that a large picture does not overflow int.
  const size_t i =
      (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

void read_framebuffer(int width, int height, Picture& out) {
  out.width = width;
  out.height = height;
  const size_t row = static_cast<size_t>(width) * 4;
  out.rgba.resize(row * static_cast<size_t>(height));
  // Rows come without padding, as the row size above assumes. The setting stays at 1 afterwards.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
  // Bottom-up to top-down, in place.
  std::vector<uint8_t> swap(row);
  // Swaps rows from both ends inward: with height 5, 0 trades with 4 and 1 with 3, and the middle
  // row stays.
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = out.rgba.data() + static_cast<size_t>(y) * row;
    uint8_t* b = out.rgba.data() + static_cast<size_t>(height - 1 - y) * row;
    std::memcpy(swap.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, swap.data(), row);
  }
  // The window's surface may keep any alpha; a screenshot is opaque.
  for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
}

bool write_png(const Picture& picture, const std::string& file, std::string& error) {
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.rgba.size() < static_cast<size_t>(picture.width) * picture.height * 4) {
    error = "no picture to write to \"" + file + "\"";
    return false;
  }
  const std::filesystem::path path(file);
  std::error_code ec;
  // A bare file name has no parent and skips this check. With ec, a failed look-up counts as no
  // folder instead of throwing.
  if (path.has_parent_path() && !std::filesystem::is_directory(path.parent_path(), ec)) {
    error = "cannot write \"" + file + "\": the folder " + path.parent_path().string() +
            " does not exist";
    return false;
  }
  // The writer returns only success or failure, so errno is cleared first to keep an older error
  // out of the message.
  errno = 0;
  if (!stbi_write_png(file.c_str(), picture.width, picture.height, 4, picture.rgba.data(),
                      picture.width * 4)) {
    error =
        "cannot write \"" + file + "\"" + (errno ? std::string(": ") + std::strerror(errno) : "");
    return false;
  }
  return true;
}

}  // namespace engine::window
