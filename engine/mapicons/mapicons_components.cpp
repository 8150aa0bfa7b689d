/*
 * Makes MapIcon known to the registry under the name "MapIcon".
 */
#include "engine/mapicons/mapicons_components.h"

#include "engine/mapicons/map_icon.h"

namespace engine {

void register_mapicons_components(Registry& registry) {
  registry.add<MapIcon>("MapIcon");
}

}  // namespace engine
