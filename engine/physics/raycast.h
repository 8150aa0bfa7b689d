#pragma once

// Ray casts against a world's colliders: what the query answers and, in raycast.cpp, how Bullet's
// ray test is asked and which of its hits count.

#include <limits>

#include "engine/core/math.h"

namespace engine {

class Collider;
class Object;
class RigidBody;
class World;

// What a ray hit. The pointers are good for the rest of the frame.
struct RaycastHit {
  Collider* collider = nullptr;
  RigidBody* rigid_body = nullptr;  // the body the collider belongs to, if any
  Object* object = nullptr;         // the collider's object
  Vec3 point{0.0f};
  Vec3 normal{0.0f};
  float distance = 0.0f;
};

// The first collider along the ray from `origin` toward `direction` (any length) within
// `max_distance`, triggers included. A collider that contains the origin is not hit (a ray from
// inside a closed triangle mesh leaves it without hitting its inner faces). False when nothing is
// hit, and for a zero or non-finite direction or origin.
bool raycast(World& world, const Vec3& origin, const Vec3& direction,
             float max_distance = std::numeric_limits<float>::infinity(),
             RaycastHit* out = nullptr);

}  // namespace engine
