#pragma once

#include "engine/core/math.h"

namespace engine {

class Collider;
class Object;
class World;

// What a swept sphere met first. The pointers are good for the rest of the frame.
struct SweepHit {
  Collider* collider = nullptr;
  Object* object = nullptr;  // the collider's object
  Vec3 point{0.0f};          // where the sphere touched it
  Vec3 normal{0.0f};         // of the surface, toward the sphere
  float distance = 0.0f;     // how far the sphere's centre got before touching
};

// Queries of a ball against what is solid, for things that must keep clear of walls and
// furniture without being simulated (a camera). Triggers never count, nor the colliders of
// `ignore` and of everything under it (the thing the ball belongs to). A radius of 0 or less is
// a point.

// Moves a sphere of `radius` from `origin` along `direction` (any length) for at most
// `max_distance`; true, with the first solid collider met, when something stops it. A sphere
// that starts touching something is stopped at once (distance 0). False for a zero or
// non-finite direction or origin.
bool sphere_sweep(World& world, const Vec3& origin, float radius, const Vec3& direction,
                  float max_distance, const Object* ignore = nullptr, SweepHit* out = nullptr);

// Whether a sphere of `radius` at `centre` overlaps a solid collider; the first one found goes
// into `out`.
bool sphere_overlaps(World& world, const Vec3& centre, float radius, const Object* ignore = nullptr,
                     Collider** out = nullptr);

}  // namespace engine
