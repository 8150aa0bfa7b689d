// A rigid body in Bullet: its shape from its colliders (one shape, or a compound of them), its
// settings (mass, drag, sleep, gravity, kinematic or dynamic, swept or not), its placement when
// code sets it, the triggers that ride on it, and waking what rests near something that moves or
// goes. Members of PhysicsWorld; the flush and the step call them.

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/physics/bullet_hooks.h"
#include "engine/physics/collider.h"
#include "engine/physics/parking.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sleeping.h"
#include "engine/physics/tree_query.h"

namespace engine {

using namespace physics_detail;

void PhysicsWorld::sort_bodies() {
  bodies_unsorted_ = false;
  // Parents before children, so that a child body is written back after the parent moved it.
  std::sort(bodies_.begin(), bodies_.end(), [](const BodyState* x, const BodyState* y) {
    return x->depth != y->depth ? x->depth < y->depth : x->serial < y->serial;
  });
  for (size_t i = 0; i < bodies_.size(); ++i) bodies_[i]->index = i;
}

void PhysicsWorld::rebuild_body(BodyState& b) {
  RigidBody& c = *b.component;
  std::sort(b.children.begin(), b.children.end(),
            [](const ColliderState* x, const ColliderState* y) { return x->serial < y->serial; });
  btCollisionShape* shape = nullptr;
  const bool direct = b.children.size() == 1 && b.children[0]->offset.getOrigin().isZero() &&
                      b.children[0]->offset.getRotation() == btQuaternion::getIdentity();
  if (direct) {
    shape = b.children[0]->shape.get();
    b.children[0]->child_index = 0;
  } else {
    // Without Bullet's tree of the children: a body whose parts change in play (a structure's
    // falling island) would make and free a node of it for each part it gains or loses.
    if (!b.compound) b.compound = std::make_unique<btCompoundShape>(false);
    btCompoundShape& compound = *b.compound;
    bool same_shapes = compound.getNumChildShapes() == static_cast<int>(b.children.size());
    for (size_t i = 0; same_shapes && i < b.children.size(); ++i) {
      same_shapes = compound.getChildShape(static_cast<int>(i)) == b.children[i]->shape.get();
    }
    if (same_shapes) {
      for (size_t i = 0; i < b.children.size(); ++i) {
        compound.updateChildTransform(static_cast<int>(i), b.children[i]->offset,
                                      i + 1 == b.children.size());
      }
    } else {
      while (compound.getNumChildShapes() > 0) {
        compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);
      }
      for (ColliderState* child : b.children) {
        compound.addChildShape(child->offset, child->shape.get());
      }
    }
    for (size_t i = 0; i < b.children.size(); ++i) b.children[i]->child_index = static_cast<int>(i);
    shape = &compound;
  }
  const bool fresh = !b.body;
  if (fresh) {
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, shape);
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserPointer(&b);
    mark_as_layer_object(*b.body);
    b.body->setMotionState(&b.motion);
  } else if (b.body->getCollisionShape() != shape) {
    b.body->setCollisionShape(shape);
    if (b.in_world) parking().clean_later(b.body->getBroadphaseHandle());
  }
  if (!b.in_world) {
    const Object& o = c.object();
    b.depth = 0;
    for (const Object* p = o.parent(); p; p = p->parent()) ++b.depth;
    set_parent_body(b, o.parent() ? find_owner(*o.parent()) : nullptr);
    bodies_unsorted_ = true;
    nested_unsorted_ = true;
  }
  apply_body_settings(b);
  if (!b.children.empty()) {
    ColliderState& first = *b.children.front();
    if (finite(first.collider->friction) && finite(first.collider->bounciness)) {
      b.body->setFriction(std::max(0.0f, first.collider->friction));
      b.body->setRestitution(std::clamp(first.collider->bounciness, 0.0f, 1.0f));
    }
  }
  // A body brought back from parking has its leaf placed where it is now: its bounds need no
  // second look (a break brings back thousands at once, and a hull's bounds walk its points).
  bool bounds_placed = false;
  if (!b.in_world) {
    b.chain = chain_signature(&c.object(), nullptr);
    b.body->setLinearVelocity(btVector3(0, 0, 0));
    b.body->setAngularVelocity(btVector3(0, 0, 0));
    set_body_from_object(b, true);
    const int group = b.kinematic ? kKinematicGroup : kDynamicGroup;
    const int mask = b.kinematic ? kKinematicMask : kDynamicMask;
    if (b.parked) {
      // A body under another's object (a piece of a prop) comes back inside it.
      const BodyState* around = b.parent_body;
      const btCollisionObject* near =
          around && around->in_world && around->body ? around->body.get() : nullptr;
      parking().unpark(*b.body, b.spare, group, mask, near);
      b.spare = nullptr;
      b.parked = false;
      bounds_placed = true;
    } else {
      dynamics_->addRigidBody(b.body.get(), group, mask);
    }
    b.in_world = true;
    ++bodies_in_world_;
    make_room_for_bodies();
  }
  if (!bounds_placed) dynamics_->updateSingleAabb(b.body.get());
  if (!b.kinematic) b.body->activate(true);
  update_riders(b);
}

void PhysicsWorld::apply_body_settings(BodyState& b) {
  RigidBody& c = *b.component;
  b.seen = BodySettings::of(c);
  if (!finite(c.rolling_friction) || c.rolling_friction < 0.0f) {
    log_refusal(c.object(), "RigidBody",
                "refused rolling friction " + std::to_string(c.rolling_friction));
  } else {
    b.rolling_friction = c.rolling_friction;
  }
  if (!finite(c.mass) || c.mass <= 0.0f) {
    log_refusal(c.object(), "RigidBody",
                "refused mass " + std::to_string(c.mass) + " (it must be finite and above zero)");
  } else {
    b.mass = c.mass;
  }
  if (!finite(c.drag) || c.drag < 0.0f) {
    log_refusal(c.object(), "RigidBody", "refused drag " + std::to_string(c.drag));
  } else {
    b.drag = c.drag;
  }
  if (!finite(c.angular_drag) || c.angular_drag < 0.0f) {
    log_refusal(c.object(), "RigidBody", "refused angular drag " + std::to_string(c.angular_drag));
  } else {
    b.angular_drag = c.angular_drag;
  }
  if (!finite(c.sleep_threshold) || c.sleep_threshold < 0.0f ||
      !finite(c.angular_sleep_threshold) || c.angular_sleep_threshold < 0.0f ||
      !finite(c.sleep_time) || c.sleep_time < 0.0f) {
    log_refusal(c.object(), "RigidBody",
                "refused sleep thresholds " + std::to_string(c.sleep_threshold) + ", " +
                    std::to_string(c.angular_sleep_threshold) + " and sleep time " +
                    std::to_string(c.sleep_time));
  } else {
    b.sleep = c.sleep_threshold;
    b.angular_sleep = c.angular_sleep_threshold;
    b.sleep_time = c.sleep_time;
  }
  const bool kinematic_changed = b.kinematic != c.is_kinematic;
  b.kinematic = c.is_kinematic;
  b.use_gravity = c.use_gravity;
  btRigidBody& rb = *b.body;
  const bool re_add = kinematic_changed && b.in_world;
  if (re_add) dynamics_->removeRigidBody(&rb);
  int flags = rb.getCollisionFlags() &
              ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
  if (b.kinematic) {
    rb.setMassProps(0.0f, btVector3(0, 0, 0));
    // Mass zero reads as static to Bullet; a kinematic body is moved by us each step instead.
    rb.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    rb.forceActivationState(DISABLE_DEACTIVATION);
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
  } else {
    btVector3 inertia(0, 0, 0);
    const btCollisionShape* shape = rb.getCollisionShape();
    const bool empty =
        shape->isCompound() && static_cast<const btCompoundShape*>(shape)->getNumChildShapes() == 0;
    if (empty) {
      // No colliders: spin like a small ball rather than not at all.
      inertia.setValue(0.1f * b.mass, 0.1f * b.mass, 0.1f * b.mass);
    } else {
      shape->calculateLocalInertia(b.mass, inertia);
    }
    rb.setMassProps(b.mass, inertia);
    rb.setCollisionFlags(flags);
    if (rb.getActivationState() == DISABLE_DEACTIVATION) rb.forceActivationState(ACTIVE_TAG);
  }
  rb.updateInertiaTensor();
  // Bullet sweeps a sphere inside the body from where it was to where it would be, and stops it
  // at the first thing in the way, when it moves further than the threshold in a step.
  btVector3 centre(0, 0, 0);
  btScalar radius = 0.0f;
  if (c.continuous) rb.getCollisionShape()->getBoundingSphere(centre, radius);
  rb.setCcdMotionThreshold(0.5f * radius);
  rb.setCcdSweptSphereRadius(0.5f * radius);
  // Drag is a rate per second; Bullet's damping is the fraction of velocity lost per second.
  rb.setDamping(1.0f - std::exp(-b.drag), 1.0f - std::exp(-b.angular_drag));
  rb.setSleepingThresholds(b.sleep, b.angular_sleep);
  physics_detail::keep_sleep_time(rb, b.sleep_time);
  // A length: a contact resists the body rolling, and spinning in place, with at most its
  // normal force times this times the other side's friction (Bullet's rolling friction).
  rb.setRollingFriction(b.rolling_friction);
  rb.setSpinningFriction(b.rolling_friction);
  if (b.use_gravity && !b.kinematic) {
    rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(to_bt(gravity_));
  } else {
    rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(btVector3(0, 0, 0));
  }
  if (re_add) {
    dynamics_->addRigidBody(&rb, b.kinematic ? kKinematicGroup : kDynamicGroup,
                            b.kinematic ? kKinematicMask : kDynamicMask);
    rb.setInterpolationWorldTransform(rb.getWorldTransform());
    // A mesh collider's shape depends on whether the body simulates.
    for (ColliderState* s : b.children) {
      if (s->built.type == ShapeDesc::Type::Mesh) mark_dirty(*s);
    }
  }
  if (!b.kinematic) rb.activate(true);
}

void PhysicsWorld::remove_body_from_bullet(BodyState& b) {
  if (!b.in_world) return;
  wake_near(*b.body);
  b.spare = parking().park(*b.body);
  b.parked = true;
  b.in_world = false;
  --bodies_in_world_;
  forget_body(b);
  b.has_target_position = false;
  b.has_target_rotation = false;
  // Back in the scene it starts at rest, where its object is then.
  b.body->setLinearVelocity(btVector3(0, 0, 0));
  b.body->setAngularVelocity(btVector3(0, 0, 0));
  b.body->clearForces();
}

void PhysicsWorld::set_body_from_object(BodyState& b, bool teleport) {
  const Object& o = b.component->object();
  const Vec3 p = o.position();
  const Quat q = o.rotation();
  if (!finite(p) || !finite(q)) {
    if (!b.placement_refused) {
      log_refusal(o, "RigidBody",
                  "refused a non-finite placement " + text_of(p) + " " + text_of(q));
    }
    b.placement_refused = true;
    return;
  }
  b.placement_refused = false;
  const btTransform t(to_bt(q), to_bt(p));
  btRigidBody& rb = *b.body;
  rb.setWorldTransform(t);
  // A kinematic body that moves (not teleports) keeps its last transform here, from which
  // Bullet works out the velocity that pushes others.
  if (teleport || !b.kinematic) rb.setInterpolationWorldTransform(t);
  if (b.in_world) {
    dynamics_->updateSingleAabb(&rb);
    if (!b.kinematic) rb.activate(true);
  }
  update_riders(b);
}

void PhysicsWorld::body_placed(BodyState& b, bool teleport) {
  if (!b.in_world) return;
  set_body_from_object(b, teleport);
  b.chain = chain_signature(&b.component->object(), nullptr);
}

void PhysicsWorld::update_riders(BodyState& b) {
  if (!b.body) return;
  for (ColliderState* s : b.riders) {
    if (!s->in_world) continue;
    const btTransform t = b.body->getWorldTransform() * s->offset;
    s->object->setWorldTransform(t);
    s->object->setInterpolationWorldTransform(t);
    dynamics_->updateSingleAabb(s->object.get());
  }
}

void PhysicsWorld::wake_near(const btCollisionObject& object) {
  // Sleeping bodies resting on something that moves or goes away must notice. They do before
  // the next step, or before anyone asks whether a body sleeps (wake_pending): a break takes
  // hundreds of bodies out of a heap at once, and what rests near them is looked for in one go.
  btVector3 lo, hi;
  if (object.getBroadphaseHandle()) {
    lo = object.getBroadphaseHandle()->m_aabbMin;
    hi = object.getBroadphaseHandle()->m_aabbMax;
  } else {
    object.getCollisionShape()->getAabb(object.getWorldTransform(), lo, hi);
  }
  const btVector3 slack(0.05f, 0.05f, 0.05f);
  scratch_->wakes.push_back(btDbvtVolume::FromMM(lo - slack, hi + slack));
}

namespace {

// Whether waking the body would change nothing: awake (or never sleeping) and not slow for
// any time yet.
bool wide_awake(const btRigidBody& body) {
  const int state = body.getActivationState();
  return (state == ACTIVE_TAG || state == DISABLE_DEACTIVATION || state == DISABLE_SIMULATION) &&
         std::bit_cast<uint32_t>(body.getDeactivationTime()) == 0;
}

// Past this many bodies that waking would change, walking the broadphase for each box costs
// less than trying each such body against every box.
constexpr size_t kMostRestless = 256;

}  // namespace

void PhysicsWorld::wake_pending() {
  std::vector<btDbvtVolume>& wakes = scratch_->wakes;
  if (wakes.empty()) return;
  // Waking is the same whenever it happens before the step, and waking a body twice is waking
  // it once: only the moving bodies that waking would change need looking at, and in a break
  // nearly every body is wide awake.
  std::vector<btRigidBody*>& restless = scratch_->restless;
  restless.clear();
  const btAlignedObjectArray<btRigidBody*>& moving = parking().moving_bodies();
  for (int i = 0; i < moving.size() && restless.size() <= kMostRestless; ++i) {
    btRigidBody* rb = moving[i];
    // Bodies set aside stay listed until their pairs are settled; they are out of the trees.
    if (rb->getWorldArrayIndex() < 0 || rb->isStaticOrKinematicObject() || wide_awake(*rb)) {
      continue;
    }
    restless.push_back(rb);
  }
  if (restless.size() <= kMostRestless) {
    for (btRigidBody* rb : restless) {
      // The bounds the broadphase walk would test: those of the body's leaf.
      const btDbvtVolume& leaf = static_cast<btDbvtProxy*>(rb->getBroadphaseHandle())->leaf->volume;
      const __m128 lo = _mm_loadu_ps(&leaf.Mins().x());
      const __m128 hi = _mm_loadu_ps(&leaf.Maxs().x());
      for (const btDbvtVolume& box : wakes) {
        // Overlap is symmetric: the box against the leaf is the leaf against the box.
        if (bounds_overlap(box, lo, hi)) {
          rb->activate(true);
          break;
        }
      }
    }
  } else {
    auto* dbvt = static_cast<btDbvtBroadphase*>(broadphase_.get());
    for (const btDbvtVolume& box : wakes) {
      for (btDbvt& set : dbvt->m_sets) {
        for_each_leaf_overlapping(set.m_root, box, scratch_->stack, [](const btDbvtNode* leaf) {
          auto* proxy = static_cast<btBroadphaseProxy*>(leaf->data);
          auto* rb = btRigidBody::upcast(static_cast<btCollisionObject*>(proxy->m_clientObject));
          if (rb && !rb->isStaticOrKinematicObject()) rb->activate(true);
        });
      }
    }
  }
  wakes.clear();
  restless.clear();
}

void PhysicsWorld::set_parent_body(BodyState& b, BodyState* parent) {
  if (b.parent_body == parent) return;
  if (BodyState* old = b.parent_body) {
    --old->nested_children;
    (b.prev_nested ? b.prev_nested->next_nested : old->first_nested) = b.next_nested;
    if (b.next_nested) b.next_nested->prev_nested = b.prev_nested;
    b.prev_nested = b.next_nested = nullptr;
  }
  if (parent) {
    ++parent->nested_children;
    b.next_nested = parent->first_nested;
    if (parent->first_nested) parent->first_nested->prev_nested = &b;
    parent->first_nested = &b;
  }
  b.parent_body = parent;
  nested_unsorted_ = true;
}

bool PhysicsWorld::is_sleeping(const RigidBody& body) const {
  const_cast<PhysicsWorld*>(this)->wake_pending();
  const BodyState* b = body.state_;
  return b && b->in_world && !b->kinematic && !b->body->isActive();
}

}  // namespace engine
