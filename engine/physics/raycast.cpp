#include "engine/physics/raycast.h"

#include "engine/core/world.h"
#include "engine/physics/physics_world.h"

namespace engine {

bool raycast(World& world, const Vec3& origin, const Vec3& direction, float max_distance,
             RaycastHit* out) {
  return PhysicsWorld::of(world).raycast(origin, direction, max_distance, out);
}

}  // namespace engine
