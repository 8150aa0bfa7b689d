#pragma once

// The records behind volume events: which trigger pairs overlap, what Bullet's manifolds showed
// at this step, and the events owed. Reported after each step by report_volume_events, and at
// once by report_exits_now when a side leaves the scene (volume_events.cpp).

#include <cstddef>
#include <cstdint>

#include "engine/physics/physics_world.h"

namespace engine {

// The serials are copied in so that sorting and merging never reach into the states.
struct PhysicsWorld::VolumePair {
  uint64_t serial_a;
  uint64_t serial_b;
  ColliderState* a;  // lower serial first
  ColliderState* b;
  bool told;  // OnVolumeEntered went out, so an exit is owed
};

struct PhysicsWorld::VolumeSeen {
  uint64_t serial_a;
  uint64_t serial_b;
  ColliderState* a;  // null when the manifold has no point inside
  ColliderState* b;
  btPersistentManifold* manifold;
};

struct PhysicsWorld::VolumeEvent {
  enum Kind { Entered, Stay, Exited };
  ColliderState* a;
  ColliderState* b;
  Kind kind;
  size_t index;  // in overlaps_, for Entered and Stay
};

}  // namespace engine
