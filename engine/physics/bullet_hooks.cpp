/*
 * Routes Bullet's process-wide contact and material callbacks between layer worlds and whatever
 * was installed before them. Attaching the first world saves the four current callbacks and puts
 * the local ones in their place; detaching the last restores them. In between, each callback
 * checks the mark in an object's third user index, then either handles the call here or forwards
 * it to the saved callback. Contact events also need both actors to belong to one world that is
 * still attached.
 */
#include "engine/physics/bullet_hooks.h"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <vector>

#include "engine/physics/physics_internal.h"

namespace engine::physics_detail {
namespace {

// Bullet leaves the third user index to its users; a raw world's objects keep -1.
constexpr int kLayerObject = 0x52474d45;

struct Installed {
  std::vector<PhysicsWorld*> worlds;
  ContactStartedCallback started = nullptr;
  ContactEndedCallback ended = nullptr;
  CalculateCombinedCallback friction = nullptr;
  CalculateCombinedCallback restitution = nullptr;
};

Installed& installed() {
  static Installed i;
  return i;
}

// The actor a layer object stands for, when its world is alive; null for anything else.
PhysicsWorld::Actor* actor_of(const btCollisionObject* o) {
  // The mark is checked before the cast, since the user pointer of an unmarked object may point to
  // anything.
  if (!o || o->getUserIndex3() != kLayerObject) return nullptr;
  auto* a = static_cast<PhysicsWorld::Actor*>(o->getUserPointer());
  if (!a) return nullptr;
  const auto& worlds = installed().worlds;
  // The world pointer is only compared with the attached ones, not followed, so an actor whose
  // world has detached yields null.
  return std::find(worlds.begin(), worlds.end(), a->world) != worlds.end() ? a : nullptr;
}

bool is_layer_object(const btCollisionObject* o) {
  return o && o->getUserIndex3() == kLayerObject;
}

void on_started(btPersistentManifold* const& m) {
  // The first body alone decides who gets the event: with a layer object there, a manifold whose
  // other body is unmarked is dropped, not forwarded.
  if (!is_layer_object(m->getBody0())) {
    if (installed().started) installed().started(m);
    return;
  }
  PhysicsWorld::Actor* a = actor_of(m->getBody0());
  PhysicsWorld::Actor* b = actor_of(m->getBody1());
  if (a && b && a->world == b->world) a->world->manifold_started(m, *a, *b);
}

void on_ended(btPersistentManifold* const& m) {
  if (!is_layer_object(m->getBody0())) {
    if (installed().ended) installed().ended(m);
    return;
  }
  PhysicsWorld::Actor* a = actor_of(m->getBody0());
  PhysicsWorld::Actor* b = actor_of(m->getBody1());
  if (a && b && a->world == b->world) a->world->manifold_ended(m, *a, *b);
}

btScalar friction(const btCollisionObject* a, const btCollisionObject* b) {
  // Both objects must be marked; a mixed pair goes to the saved callback. Frictions of 0.2 and 0.8
  // give 0.5, where a product would give 0.16.
  if (is_layer_object(a) && is_layer_object(b)) {
    return 0.5f * (a->getFriction() + b->getFriction());
  }
  return installed().friction(a, b);
}

btScalar restitution(const btCollisionObject* a, const btCollisionObject* b) {
  if (is_layer_object(a) && is_layer_object(b)) {
    return 0.5f * (a->getRestitution() + b->getRestitution());
  }
  return installed().restitution(a, b);
}

}  // namespace

void mark_as_layer_object(btCollisionObject& object) {
  object.setUserIndex3(kLayerObject);
}

bool is_layer_object(const btCollisionObject& object) {
  return object.getUserIndex3() == kLayerObject;
}

void attach_bullet_hooks(PhysicsWorld& world) {
  Installed& i = installed();
  // Saving again for a second world would store these hooks as their own predecessors, and
  // forwarding would then recurse without end.
  if (i.worlds.empty()) {
    i.started = gContactStartedCallback;
    i.ended = gContactEndedCallback;
    i.friction = gCalculateCombinedFrictionCallback;
    i.restitution = gCalculateCombinedRestitutionCallback;
    gContactStartedCallback = on_started;
    gContactEndedCallback = on_ended;
    gCalculateCombinedFrictionCallback = friction;
    gCalculateCombinedRestitutionCallback = restitution;
  }
  i.worlds.push_back(&world);
}

void detach_bullet_hooks(PhysicsWorld& world) {
  Installed& i = installed();
  // Erased before the emptiness test, so that the last world to leave triggers the restore.
  std::erase(i.worlds, &world);
  if (!i.worlds.empty()) return;
  // Someone who replaced a hook since keeps theirs.
  if (gContactStartedCallback == on_started) gContactStartedCallback = i.started;
  if (gContactEndedCallback == on_ended) gContactEndedCallback = i.ended;
  if (gCalculateCombinedFrictionCallback == friction)
    gCalculateCombinedFrictionCallback = i.friction;
  if (gCalculateCombinedRestitutionCallback == restitution) {
    gCalculateCombinedRestitutionCallback = i.restitution;
  }
}

}  // namespace engine::physics_detail
