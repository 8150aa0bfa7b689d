// Where a collider stands in Bullet, and keeping it there: a child of its body's shape, or an
// object of its own as a static, a trigger (riding a body or standing still) or a character's
// capsule. Which role it takes, its groups and flags, its placement from its object, its
// material, and the two hooks by which a character controller's moves reach its capsule.
// Members of PhysicsWorld; the flush and the step call them.

#include <BulletCollision/CollisionDispatch/btGhostObject.h>

#include <algorithm>

#include "engine/physics/bullet_hooks.h"
#include "engine/physics/collider.h"
#include "engine/physics/parking.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/rigid_body.h"

namespace engine {

using namespace physics_detail;
using Role = PhysicsWorld::ColliderState::Role;
using Kind = PhysicsWorld::Actor::Kind;

// Picks the role first, then makes sure of the shape, since a failed shape turns the role into
// None. With role and owner unchanged the collider is updated where it stands; otherwise it leaves
// the old role fully before it enters the new one.
void PhysicsWorld::place_collider(ColliderState& s) {
  Role role = Role::None;
  BodyState* owner = nullptr;
  if (s.wanted) {
    if (s.character) {
      role = Role::Character;
    } else {
      owner = find_owner(s.collider->object());
      // The trigger flag wins over the body: a trigger under a body keeps an object of its own and
      // rides that body, and never becomes a child of its shape.
      role = s.collider->is_trigger ? Role::Trigger : (owner ? Role::Child : Role::Static);
    }
  }
  s.built_trigger = s.collider->is_trigger;
  // Bullet cannot collide two triangle meshes, nor simulate one: on a dynamic body, or on a
  // trigger that moves, a mesh collides as its hull.
  const bool convex = owner && (role == Role::Trigger || !owner->component->is_kinematic);
  ShapeChange change = ShapeChange::None;
  if (role != Role::None) {
    // A character's capsule is built at scale one, so the scale of its object does not resize it.
    const Vec3 scale = s.character ? Vec3(1.0f) : s.collider->object().lossy_scale();
    change = ensure_shape(s, convex, scale);
    if (change == ShapeChange::Failed) role = Role::None;
  }
  s.stop = owner ? owner->object : nullptr;
  s.chain = chain_signature(s.host, s.stop);
  if (role == s.role && owner == s.owner) {
    // Same place; what changed is its shape or placement.
    if (role == Role::Child) {
      if (change != ShapeChange::None && owner->in_world) refresh_volume_points(*owner->body);
      refresh_child_offset(s);
      mark_dirty(*owner);
    } else if (role != Role::None) {
      own_shape_changed(s, change);
      if (role == Role::Trigger && owner) refresh_child_offset(s);
      place_own_object(s);
    }
    return;
  }
  // Must come before the new role and owner are written: it uses the old ones to take the collider
  // out of its former owner's lists.
  leave_role(s);
  s.role = role;
  s.owner = owner;
  switch (role) {
    case Role::None:
      break;
    case Role::Child:
      refresh_child_offset(s);
      owner->children.push_back(&s);
      mark_dirty(*owner);
      break;
    case Role::Trigger:
      if (owner) {
        // Before add_own_object, which places the trigger at the body's transform times this
        // offset.
        refresh_child_offset(s);
        owner->riders.push_back(&s);
      }
      add_own_object(s);
      break;
    case Role::Static:
    case Role::Character:
      add_own_object(s);
      break;
  }
  // Last, because it needs the outcome of the switch: the object that add_own_object may just have
  // made, or the child's position in its owner's list.
  apply_material(s);
}

// A resize keeps the same shape object, so the pointer is set only for a replacement. Bullet also
// keeps with each pair an algorithm chosen for the old shape's type, which is why a replaced shape
// hands its broadphase handle to clean_later.
void PhysicsWorld::own_shape_changed(ColliderState& s, ShapeChange change) {
  if (change != ShapeChange::Resized && change != ShapeChange::Replaced) return;
  if (s.in_world) refresh_volume_points(*s.object);
  if (change == ShapeChange::Replaced) {
    s.object->setCollisionShape(s.shape.get());
    if (s.in_world) parking().clean_later(s.object->getBroadphaseHandle());
  }
}

// Takes the collider out of its owner's list or its own object out of the world, then resets the
// fields. The collision object itself is kept for a later role. With role None there is nothing to
// undo, so a second call does no harm.
void PhysicsWorld::leave_role(ColliderState& s) {
  switch (s.role) {
    case Role::None:
      break;
    case Role::Child:
      std::erase(s.owner->children, &s);
      mark_dirty(*s.owner);
      break;
    case Role::Trigger:
      if (s.owner) std::erase(s.owner->riders, &s);
      remove_own_object(s);
      break;
    case Role::Static:
    case Role::Character:
      remove_own_object(s);
      break;
  }
  s.role = Role::None;
  s.owner = nullptr;
  s.child_index = -1;
}

// Works out where the shape's center sits in the body's frame; needs an owner and an up-to-date
// s.built. The body's scale is not divided out, so offsets are in world units: an unturned body at
// (10, 0, 0) and a center at (12, 1, 0) in the world give (2, 1, 0).
void PhysicsWorld::refresh_child_offset(ColliderState& s) {
  const Object& o = s.collider->object();
  const Object& body_object = s.owner->component->object();
  if (&o == &body_object) {
    // On the body's own object only the scaled center remains: a center of 0.5 at scale 2 lies 1
    // away.
    s.offset = btTransform(btQuaternion::getIdentity(), to_bt(s.built.center * s.built_scale));
    return;
  }
  const Quat inv = glm::inverse(body_object.rotation());
  const Vec3 p = inv * (o.transform_point(s.built.center) - body_object.position());
  const Quat q = inv * o.rotation();
  // The last good offset stays in use. The flag keeps the log to one line until a finite placement
  // clears it.
  if (!finite(p) || !finite(q)) {
    if (!s.placement_refused) log_refusal(o, "Collider", "refused a non-finite placement");
    s.placement_refused = true;
    return;
  }
  s.placement_refused = false;
  s.offset = btTransform(to_bt(q), to_bt(p));
}

// Makes the collision object on first use and sets it up anew for the role on each later one, so
// flags, activation state and groups must all be set here.
void PhysicsWorld::add_own_object(ColliderState& s) {
  if (!s.object) {
    if (s.role == Role::Character) {
      s.object = std::make_unique<btGhostObject>();
    } else {
      s.object = std::make_unique<btCollisionObject>();
    }
  }
  btCollisionObject& obj = *s.object;
  obj.setUserPointer(&s);
  mark_as_layer_object(obj);
  obj.setCollisionShape(s.shape.get());
  int group = kStaticGroup;
  int mask = kStaticMask;
  switch (s.role) {
    case Role::Static:
      s.kind = Kind::Static;
      obj.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
      // Forced, because Bullet's plain setter does not leave DISABLE_DEACTIVATION, which a reused
      // object may still have from riding a body. Asleep, a static adds no work for sleeping
      // neighbours: LayerDispatcher skips pairs with neither side active.
      obj.forceActivationState(ISLAND_SLEEPING);
      break;
    case Role::Trigger:
      s.kind = Kind::Trigger;
      if (s.owner) {
        obj.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                              btCollisionObject::CF_NO_CONTACT_RESPONSE);
        // Kept awake so that its pairs with sleeping bodies still reach the near callback.
        obj.forceActivationState(DISABLE_DEACTIVATION);
        group = kMovingTriggerGroup;
        mask = kMovingTriggerMask;
      } else {
        obj.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                              btCollisionObject::CF_NO_CONTACT_RESPONSE);
        obj.forceActivationState(ISLAND_SLEEPING);
        group = kStaticTriggerGroup;
        mask = kStaticTriggerMask;
      }
      break;
    case Role::Character:
      s.kind = Kind::Character;
      // Kinematic to Bullet: dynamic bodies meet it as an immovable wall.
      obj.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                            btCollisionObject::CF_CHARACTER_OBJECT);
      obj.forceActivationState(DISABLE_DEACTIVATION);
      group = kCharacterGroup;
      mask = kCharacterMask;
      break;
    default:
      return;
  }
  // Placed before it joins the world, so that it does not enter the broadphase at an old position.
  place_own_object(s);
  if (s.parked) {
    parking().unpark(obj, s.spare, group, mask);
    s.spare = nullptr;
    s.parked = false;
  } else {
    dynamics_->addCollisionObject(&obj, group, mask);
  }
  s.in_world = true;
  dynamics_->updateSingleAabb(&obj);
  // Sleeping bodies would not notice a static that appears beside them, as it counts as asleep
  // too.
  if (s.role == Role::Static) wake_near(obj);
}

void PhysicsWorld::remove_own_object(ColliderState& s) {
  if (!s.in_world) return;
  // While the object is still in place, so that bodies resting on it are found and can fall.
  if (s.role == Role::Static) wake_near(*s.object);
  s.spare = parking().park(*s.object);
  s.parked = true;
  s.in_world = false;
}

void PhysicsWorld::place_own_object(ColliderState& s) {
  btCollisionObject& obj = *s.object;
  btTransform t;
  // A rider follows the simulated body, not its own object's transform; until the body is in the
  // world, the object's transform serves.
  if (s.role == Role::Trigger && s.owner && s.owner->in_world) {
    t = s.owner->body->getWorldTransform() * s.offset;
  } else {
    const Object& o = s.collider->object();
    Vec3 p;
    Quat q(1.0f, 0.0f, 0.0f, 0.0f);
    if (s.role == Role::Character) {
      // Leaves out the object's scale, to match the capsule built at scale one; q stays the
      // identity, so the capsule does not turn with its object.
      p = o.position() + o.rotation() * s.built.center;
    } else {
      p = o.transform_point(s.built.center);
      q = o.rotation();
    }
    if (!finite(p) || !finite(q)) {
      if (!s.placement_refused) {
        log_refusal(o, s.collider->type_name().data(),
                    "refused a non-finite placement " + text_of(p) + " " + text_of(q));
      }
      s.placement_refused = true;
      return;
    }
    s.placement_refused = false;
    t = btTransform(to_bt(q), to_bt(p));
  }
  const bool was_static = s.in_world && s.role == Role::Static;
  // Woken twice, around the move: here the bodies at the old place, which may lose their support,
  // and after the move those at the new one.
  if (was_static) wake_near(obj);
  obj.setWorldTransform(t);
  obj.setInterpolationWorldTransform(t);
  if (s.in_world) {
    dynamics_->updateSingleAabb(&obj);
    if (was_static) wake_near(obj);
  }
}

// Puts friction and bounciness on the body for its first child, or on the collider's own object.
// Other children find no target and change nothing. A non-finite value leaves the earlier material
// in force.
void PhysicsWorld::apply_material(ColliderState& s) {
  const Collider& c = *s.collider;
  s.built_friction = c.friction;
  s.built_bounciness = c.bounciness;
  if (!finite(c.friction) || !finite(c.bounciness)) {
    log_refusal(c.object(), c.type_name().data(), "refused a non-finite material");
    return;
  }
  btCollisionObject* target = nullptr;
  if (s.role == Role::Child) {
    if (!s.owner->children.empty() && s.owner->children.front() == &s) target = s.owner->body.get();
  } else if (s.role != Role::None) {
    target = s.object.get();
  }
  if (!target) return;
  // Out-of-range values are clamped, not refused: a friction of -1 becomes 0 and a bounciness of
  // 1.5 becomes 1.
  target->setFriction(std::max(0.0f, c.friction));
  target->setRestitution(std::clamp(c.bounciness, 0.0f, 1.0f));
}

// A character's capsule is moved by its controller between steps: sync_character first picks up
// a move of its object by code, character_moved then records where the capsule went, so that
// the step does not place it again.
void PhysicsWorld::sync_character(ColliderState& s) {
  // An equal signature means that the object has not moved since the capsule was last placed or
  // recorded.
  const uint64_t sig = chain_signature(&s.collider->object(), nullptr);
  if (sig == s.chain) return;
  s.chain = sig;
  place_own_object(s);
}

// Expects both capsule and object to have moved already: the bounds come from the one, the
// signature from the other.
void PhysicsWorld::character_moved(ColliderState& s) {
  dynamics_->updateSingleAabb(s.object.get());
  s.chain = chain_signature(&s.collider->object(), nullptr);
}

}  // namespace engine
