/*
 * Joins the world's subsystems for as long as it lives and collects each frame's boxes into reused
 * slots.
 */
#include "engine/ui/overlay.h"

namespace engine {

Overlay::Overlay(World& world) : world_(world) {
  world_.add_subsystem(this);
}

Overlay::~Overlay() {
  world_.remove_subsystem(this);
}

void Overlay::box(int x, int y, int width, int height, std::string_view text) {
  // Slots from count_ on are left over from earlier frames and are overwritten before the vector
  // grows.
  if (count_ == boxes_.size()) boxes_.emplace_back();
  OverlayBox& b = boxes_[count_++];
  b.x = x;
  b.y = y;
  b.width = width;
  b.height = height;
  b.text.assign(text);
}

}  // namespace engine
