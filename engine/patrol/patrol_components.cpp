/*
 * Makes Patrol known to the registry under the name "Patrol".
 */
#include "engine/patrol/patrol_components.h"

#include "engine/patrol/patrol.h"

namespace engine {

void register_patrol_components(Registry& registry) {
  registry.add<Patrol>("Patrol");
}

}  // namespace engine
