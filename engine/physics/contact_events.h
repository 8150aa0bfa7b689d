#pragma once

// The record behind a contact event: the pair, the deepest point of the manifold that began, and
// both sides' velocities from before the step. Gathered and delivered after each step by
// report_contact_events (contact_events.cpp).

#include <btBulletDynamicsCommon.h>

#include "engine/physics/physics_world.h"

namespace engine {

struct PhysicsWorld::ContactEvent {
  ColliderState* a;
  ColliderState* b;
  btVector3 point;
  btVector3 normal;  // from b toward a
  btVector3 velocity_a;
  btVector3 velocity_b;
  float depth;  // the point's distance: below zero when they overlap
};

}  // namespace engine
