#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.h"

namespace engine {

// A box with a line of text drawn over everything, in screen pixels from the top left.
struct OverlayBox {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::string text;
};

// Immediate-mode drawing over the frame (world.service<Overlay>()): components call box() from
// OnOverlay every frame they want the box shown. What was drawn stays readable until the next
// frame's drawing begins, for the window to show and for tests to read.
class Overlay : public Service, public Subsystem {
 public:
  explicit Overlay(World& world);
  ~Overlay() override;
  Overlay(const Overlay&) = delete;
  Overlay& operator=(const Overlay&) = delete;

  void box(int x, int y, int width, int height, std::string_view text);
  // The boxes of the last frame drawn, in drawing order.
  const OverlayBox* boxes() const { return boxes_.data(); }
  size_t box_count() const { return count_; }

  // Subsystem: a new frame's drawing starts (OnOverlay follows).
  void draw() override { count_ = 0; }

 private:
  World& world_;
  // Kept with their strings between frames, so that a box drawn every frame costs no allocation.
  std::vector<OverlayBox> boxes_;
  size_t count_ = 0;
};

}  // namespace engine
