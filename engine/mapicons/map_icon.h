#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/registry.h"

namespace engine {

class Object;
class World;

// Marks its object on the level's map: the map shows an icon of `color` and `size` (map pixels)
// where the object is, for as long as the icon is shown.
class MapIcon : public Component {
 public:
  Vec3 color{1.0f, 1.0f, 1.0f};
  float size = 16.0f;

  static void describe(TypeBuilder<MapIcon>& t);

  // On the map now: enabled, on an object active in the scene, and not removed.
  bool shown() const { return !removed_ && is_active_and_enabled(); }
  bool removed() const { return removed_; }
  // Takes the icon off the map at once, for good; the component itself goes at the end of the
  // frame.
  void remove();

 private:
  bool removed_ = false;
};

// Removes the icon of a marked object at once. False when the object carries no icon that is
// still there.
bool remove_map_icon(Object& object);

// The icons the map shows now, in scene order (for whoever draws the map).
void shown_map_icons(World& world, std::vector<MapIcon*>& out);

}  // namespace engine
