#pragma once

// The level's map as the interface draws it: the scene seen from above, fitted when the map
// opens (interface_layout.h's MapProjection), a dot for each shown map icon, and the live camera
// as a small arrow for where the player looks from.

#include <vector>

#include "engine/window/interface_layout.h"

struct ImDrawList;

namespace engine {
class MapIcon;
class RectPlacement;
class World;
}  // namespace engine

namespace engine::window {

class MapDrawer {
 public:
  // Once a frame before drawing, with whether the scene's map object shows. The map is fitted
  // when it opens: the scene's layout does not change while it shows.
  void update(World& world, bool shown);
  bool shown() const { return shown_; }

  // On the map object's box.
  void draw(ImDrawList& dl, const ScreenSpace& s, World& world, const RectPlacement& rect);

 private:
  MapProjection projection_;
  std::vector<MapIcon*> icons_;  // kept: the map is drawn every frame
  bool shown_ = false;
};

}  // namespace engine::window
