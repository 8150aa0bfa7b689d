/*
 * Takes icons off the map in two stages: the removed_ flag hides one at once, then the world is
 * asked to destroy the component.
 */
#include "engine/mapicons/map_icon.h"

#include "engine/core/object.h"
#include "engine/core/world.h"

namespace engine {

void MapIcon::describe(TypeBuilder<MapIcon>& t) {
  t.field("color", &MapIcon::color)
      .range(0, 1)
      .field("size", &MapIcon::size)
      .above(0)
      .op("remove", &MapIcon::remove);
}

void MapIcon::remove() {
  if (removed_) return;
  // Set before the rest, so a repeated call returns above and does not ask for destruction again.
  removed_ = true;
  set_enabled(false);
  world().destroy(*this);
}

bool remove_map_icon(Object& object) {
  bool removed = false;
  for (const auto& c : object.components()) {
    auto* icon = dynamic_cast<MapIcon*>(c.get());
    if (icon == nullptr || icon->removed()) continue;
    icon->remove();
    // The loop goes on, so an object with several icons loses them all.
    removed = true;
  }
  return removed;
}

void shown_map_icons(World& world, std::vector<MapIcon*>& out) {
  out.clear();
  world.find_all(out);
  std::erase_if(out, [](const MapIcon* icon) { return !icon->shown(); });
}

}  // namespace engine
