// Which bodies and colliders are in the simulation: a component's state is made when it first
// joins and kept (Bullet never points into a component) until the component is destroyed; a
// component is in while it is active and enabled. Changes are gathered as dirty states and
// brought into Bullet in one flush, before the next step or query, colliders first.
// Members of PhysicsWorld.

#include <algorithm>

#include "engine/physics/bullet_allocator.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/rigid_body.h"

namespace engine {

using Kind = PhysicsWorld::Actor::Kind;
using Role = PhysicsWorld::ColliderState::Role;

PhysicsWorld::BodyState& PhysicsWorld::body_state(RigidBody& body) {
  if (!body.state_) {
    auto b = std::make_unique<BodyState>();
    b->world = this;
    b->kind = Kind::Body;
    b->component = &body;
    b->object = &body.object();
    b->motion.state = b.get();
    b->serial = next_serial_++;
    b->storage = body_states_.size();
    body.state_ = b.get();
    body_states_.push_back(std::move(b));
    make_room_for_bodies();
  }
  return *body.state_;
}

PhysicsWorld::ColliderState& PhysicsWorld::collider_state(Collider& collider) {
  if (!collider.state_) {
    auto s = std::make_unique<ColliderState>();
    s->world = this;
    s->collider = &collider;
    s->host = &collider.object();
    s->character = dynamic_cast<CharacterController*>(&collider);
    s->serial = next_serial_++;
    s->storage = collider_states_.size();
    s->offset.setIdentity();
    collider.state_ = s.get();
    collider_states_.push_back(std::move(s));
    make_room_for_bodies();
  }
  return *collider.state_;
}

void PhysicsWorld::mark_dirty(BodyState& b) {
  dirty_ = true;
  if (b.dirty) return;
  b.dirty = true;
  dirty_bodies_.push_back(&b);
}

void PhysicsWorld::mark_dirty(ColliderState& s) {
  dirty_ = true;
  if (s.dirty) return;
  s.dirty = true;
  dirty_colliders_.push_back(&s);
}

void PhysicsWorld::refresh(RigidBody& body) {
  BodyState& b = body_state(body);
  const bool want = body.is_active_and_enabled();
  if (want == b.wanted) return;
  b.wanted = want;
  if (want) {
    b.index = bodies_.size();
    bodies_.push_back(&b);
    bodies_unsorted_ = true;
    // Colliders below may have been static or part of a body further up until now.
    mark_colliders_below(body.object());
  } else {
    bodies_[b.index] = bodies_.back();
    bodies_[b.index]->index = b.index;
    bodies_.pop_back();
    for (ColliderState* s : b.children) mark_dirty(*s);
    for (ColliderState* s : b.riders) mark_dirty(*s);
  }
  mark_dirty(b);
}

void PhysicsWorld::mark_colliders_below(const Object& object) {
  // The colliders of the object and its active descendants, depth first, as a search for them
  // by type would find them, without a dynamic_cast for every component on the way.
  if (!object.active_in_scene()) return;
  for (const auto& component : object.components()) {
    Collider* c = as_collider(*component);
    if (c && c->state_ && c->state_->wanted) mark_dirty(*c->state_);
  }
  for (const Object* child : object.children()) mark_colliders_below(*child);
}

void PhysicsWorld::refresh(Collider& collider) {
  ColliderState& s = collider_state(collider);
  const bool want = collider.is_active_and_enabled();
  if (want == s.wanted) return;
  s.wanted = want;
  if (want) {
    s.index = colliders_.size();
    colliders_.push_back(&s);
  } else {
    colliders_[s.index] = colliders_.back();
    colliders_[s.index]->index = s.index;
    colliders_.pop_back();
    // The other side hears now, while this collider still exists to be named.
    report_exits_now(s);
  }
  mark_dirty(s);
}

void PhysicsWorld::object_activation_changed(Object& object, bool /*active*/) {
  // OnEnable and OnDisable of the components have done this already, unless a subclass left
  // them out; refreshing twice costs nothing.
  for (size_t i = 0; i < object.components().size(); ++i) {
    Component* c = object.components()[i].get();
    if (auto* col = as_collider(*c)) {
      refresh(*col);
    } else if (auto* rb = as_rigid_body(*c)) {
      refresh(*rb);
    }
  }
}

void PhysicsWorld::component_destroyed(Component& component) {
  const physics_detail::LayerAllocations layer;
  if (auto* col = as_collider(component)) {
    if (!col->state_) return;
    ColliderState& s = *col->state_;
    if (s.wanted) {
      colliders_[s.index] = colliders_.back();
      colliders_[s.index]->index = s.index;
      colliders_.pop_back();
      s.wanted = false;
    }
    report_exits_now(s);
    mark_dirty(s);
    flush();
    free_collider_state(s);
    col->state_ = nullptr;
  } else if (auto* rb = as_rigid_body(component)) {
    if (!rb->state_) return;
    BodyState& b = *rb->state_;
    if (b.wanted) {
      bodies_[b.index] = bodies_.back();
      bodies_[b.index]->index = b.index;
      bodies_.pop_back();
      b.wanted = false;
      for (ColliderState* s : b.children) mark_dirty(*s);
      for (ColliderState* s : b.riders) mark_dirty(*s);
    }
    mark_dirty(b);
    flush();
    free_body_state(b);
    rb->state_ = nullptr;
  }
}

void PhysicsWorld::free_collider_state(ColliderState& s) {
  if (s.parked) retire(std::move(s.object), nullptr, s.spare);
  s.parked = false;
  // A body's compound, or a pair's algorithm, may still name the shapes until the next settle.
  if (s.shape) retired_shapes_.push_back(std::move(s.shape));
  if (s.shape_helper) retired_shapes_.push_back(std::move(s.shape_helper));
  const size_t i = s.storage;
  if (i != collider_states_.size() - 1) {
    std::swap(collider_states_[i], collider_states_.back());
    collider_states_[i]->storage = i;
  }
  collider_states_.pop_back();
}

void PhysicsWorld::free_body_state(BodyState& b) {
  forget_body(b);
  // Gone for good: its proxy goes with it.
  if (b.parked) retire(std::move(b.body), std::move(b.compound), b.spare);
  b.parked = false;
  set_parent_body(b, nullptr);
  while (b.first_nested) set_parent_body(*b.first_nested, nullptr);
  const size_t i = b.storage;
  if (i != body_states_.size() - 1) {
    std::swap(body_states_[i], body_states_.back());
    body_states_[i]->storage = i;
  }
  body_states_.pop_back();
}

PhysicsWorld::BodyState* PhysicsWorld::built_state(RigidBody& body) {
  if (!body.state_ || !body.state_->wanted) return nullptr;
  flush();
  return body.state_->in_world ? body.state_ : nullptr;
}

PhysicsWorld::ColliderState* PhysicsWorld::built_state(Collider& collider) {
  if (!collider.state_ || !collider.state_->wanted) return nullptr;
  flush();
  return collider.state_->role != Role::None ? collider.state_ : nullptr;
}

RigidBody* PhysicsWorld::owner_of(const Collider& collider) const {
  const ColliderState* s = collider.state_;
  if (!s) return nullptr;
  if (s->dirty) const_cast<PhysicsWorld*>(this)->flush();
  return s->owner ? s->owner->component : nullptr;
}

PhysicsWorld::BodyState* PhysicsWorld::find_owner(const Object& object) const {
  for (const Object* o = &object; o; o = o->parent()) {
    for (const auto& c : o->components()) {
      const RigidBody* rb = as_rigid_body(*c);
      if (rb && rb->state_ && rb->state_->wanted) return rb->state_;
    }
  }
  return nullptr;
}

void PhysicsWorld::flush() {
  if (flushing_) return;
  const physics_detail::LayerAllocations layer;
  flushing_ = true;
  while (dirty_) {
    dirty_ = false;
    // Colliders first: placing them tells which bodies need their shape built again.
    for (size_t i = 0; i < dirty_colliders_.size(); ++i) {
      ColliderState* s = dirty_colliders_[i];
      s->dirty = false;
      place_collider(*s);
    }
    dirty_colliders_.clear();
    for (size_t i = 0; i < dirty_bodies_.size(); ++i) {
      BodyState* b = dirty_bodies_[i];
      b->dirty = false;
      if (b->wanted) {
        rebuild_body(*b);
      } else {
        remove_body_from_bullet(*b);
      }
    }
    dirty_bodies_.clear();
  }
  flushing_ = false;
}

}  // namespace engine
