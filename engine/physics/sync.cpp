// Around each Bullet step: before it, what code changed on colliders and bodies since the last
// one (fields, sizes, placements, parents) is brought into Bullet, and the velocities the step's
// contacts report are noted; after it, the placements of the bodies Bullet moved are written
// back to their objects, parents before children. Also the lists that say which bodies to look
// at: awake by Bullet's report, woken by code, moved toward a target, nested under another body.
// Members of PhysicsWorld; physics_step calls them in its order.

#include <algorithm>

#include "engine/physics/collider.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/rigid_body.h"

namespace engine {

using namespace physics_detail;
using Role = PhysicsWorld::ColliderState::Role;

namespace {
// The per-step checks walk every body and collider, each in memory of its own: ask for the ones
// a few places ahead while this one is looked at.
constexpr size_t kPrefetchStates = 8;
constexpr size_t kPrefetchComponents = 4;
inline void prefetch_lines(const void* p, int lines) {
  for (int i = 0; i < lines; ++i) __builtin_prefetch(static_cast<const char*>(p) + 64 * i);
}
}  // namespace

void PhysicsWorld::sync_colliders_before_step() {
  const size_t n = colliders_.size();
  for (size_t i = 0; i < n; ++i) {
    if (i + kPrefetchStates < n) prefetch_lines(colliders_[i + kPrefetchStates], 2);
    if (i + kPrefetchComponents < n) {
      const ColliderState& ahead = *colliders_[i + kPrefetchComponents];
      __builtin_prefetch(&ahead.collider->is_trigger);
      if (ahead.host != ahead.stop) __builtin_prefetch(&ahead.host->local_scale());
    }
    ColliderState& s = *colliders_[i];
    Collider& c = *s.collider;
    if (!s.character && c.is_trigger != s.built_trigger) {
      // The pairs it was a volume in end now; those it has as a solid start afresh.
      if (s.built_trigger) report_exits_now(s);
      mark_dirty(s);
      continue;
    }
    if (s.role == Role::None) {
      // Nothing could be built yet (no mesh, a refused size): try again when it changes.
      ShapeDesc d;
      c.describe_shape(d);
      if (d.type != ShapeDesc::Type::None && (!s.has_refused || !same(d, s.refused))) {
        mark_dirty(s);
      }
      continue;
    }
    const Object& o = *s.host;
    // A collider on its body's own object has nothing between them to move.
    const uint64_t sig = s.host == s.stop ? 0 : chain_signature(s.host, s.stop);
    const bool moved = sig != s.chain || s.recheck;
    // Nearly every collider on nearly every step: nothing to do.
    if (!moved && c.shape_matches(s.built) && same_bits(c.friction, s.built_friction) &&
        same_bits(c.bounciness, s.built_bounciness)) {
      continue;
    }
    s.recheck = false;
    if (moved) {
      s.chain = sig;
      // A new parent may mean a new owner.
      if (!s.character && find_owner(o) != s.owner) {
        mark_dirty(s);
        continue;
      }
    }
    const Vec3 scale = moved && !s.character ? o.lossy_scale() : s.built_scale;
    ShapeDesc d;
    c.describe_shape(d);
    const ShapeChange change = same(d, s.built) && same(scale, s.built_scale)
                                   ? ShapeChange::None
                                   : ensure_shape(s, s.built_convex, scale);
    if (change != ShapeChange::None || moved) {
      if (s.role == Role::Child) {
        if (change != ShapeChange::None && s.owner->in_world) {
          refresh_volume_points(*s.owner->body);
        }
        refresh_child_offset(s);
        mark_dirty(*s.owner);
      } else {
        own_shape_changed(s, change);
        if (s.role == Role::Trigger && s.owner) refresh_child_offset(s);
        place_own_object(s);
      }
    }
    if (!same_bits(c.friction, s.built_friction) || !same_bits(c.bounciness, s.built_bounciness)) {
      apply_material(s);
    }
  }
}

void PhysicsWorld::sync_bodies_before_step() {
  for (size_t i = 0; i < bodies_.size(); ++i) {
    const size_t n = bodies_.size();
    if (i + kPrefetchStates < n) prefetch_lines(bodies_[i + kPrefetchStates], 2);
    if (i + kPrefetchComponents < n) {
      const BodyState& ahead = *bodies_[i + kPrefetchComponents];
      __builtin_prefetch(&ahead.component->mass);
      // The placement version sits beside the scale.
      __builtin_prefetch(&ahead.object->local_scale());
    }
    BodyState& b = *bodies_[i];
    if (!b.in_world) continue;
    RigidBody& c = *b.component;
    if (!BodySettings::of(c).same_as(b.seen)) {
      apply_body_settings(b);
      if (dirty_) flush();
    }
    const Object& o = *b.object;
    const uint64_t sig = o.parent() ? chain_signature(&o, nullptr) : chain_signature_of_root(o);
    if (sig != b.chain) {
      // Moved by code: a dynamic body teleports, a kinematic one sweeps there.
      b.chain = sig;
      set_body_from_object(b, !b.kinematic);
      BodyState* parent_body = o.parent() ? find_owner(*o.parent()) : nullptr;
      int depth = 0;
      for (const Object* p = o.parent(); p; p = p->parent()) ++depth;
      if (depth != b.depth || parent_body != b.parent_body) {
        set_parent_body(b, parent_body);
        b.depth = depth;
        bodies_unsorted_ = true;
        nested_unsorted_ = true;
      }
      // Its colliders' scale may have changed with it.
      for (ColliderState* s : b.children) s->recheck = true;
      for (ColliderState* s : b.riders) s->recheck = true;
    }
    if (b.has_target_position || b.has_target_rotation) {
      btTransform t = b.body->getWorldTransform();
      if (b.has_target_position) t.setOrigin(b.target_position);
      if (b.has_target_rotation) t.setRotation(b.target_rotation);
      b.body->setWorldTransform(t);
      if (!b.kinematic) {
        b.body->setInterpolationWorldTransform(t);
        b.body->activate(true);
      }
      dynamics_->updateSingleAabb(b.body.get());
      update_riders(b);
      targeted_.push_back(&b);
    }
  }
  if (bodies_unsorted_) sort_bodies();
  // Velocities before the step, for the contacts it makes. A sleeping body is at rest (Bullet
  // zeroes it when it falls asleep), so only those awake after the last step and those code
  // woke since can be moving.
  auto record = [this](BodyState* b) {
    if (!b->in_world || b->pre_step == step_count_) return;
    b->pre_step = step_count_;
    b->pre_velocity = b->body->getLinearVelocity();
  };
  for (BodyState* b : awake_) record(b);
  for (BodyState* b : woken_) record(b);
  awake_.clear();
  woken_.clear();
}

void PhysicsWorld::body_reported(BodyState& b) {
  if (b.reported_step == step_count_) return;
  b.reported_step = step_count_;
  b.awake_slot = awake_.size();
  awake_.push_back(&b);
}

void PhysicsWorld::body_woken(BodyState& b) {
  const uint64_t next = step_count_ + 1;
  if (b.woken_step == next) return;
  b.woken_step = next;
  b.woken_slot = woken_.size();
  woken_.push_back(&b);
}

namespace {

// Takes `b` out of `list`, the last one moving into its place. A body in the list is at the
// slot it keeps; one whose marks outlived a clearing of the list (woken while the step began)
// is not, and nothing happens.
void erase_slot(std::vector<PhysicsWorld::BodyState*>& list, PhysicsWorld::BodyState& b,
                size_t PhysicsWorld::BodyState::*slot_of) {
  const size_t slot = b.*slot_of;
  if (slot >= list.size() || list[slot] != &b) return;
  PhysicsWorld::BodyState* last = list.back();
  list[slot] = last;
  last->*slot_of = slot;
  list.pop_back();
}

}  // namespace

void PhysicsWorld::forget_body(BodyState& b) {
  // A body is in each list only in the steps its marks say, at the slot it keeps; a break or an
  // unload takes thousands out at a time, so looking through the lists for every one of them
  // would cost their square.
  if (b.reported_step == step_count_) erase_slot(awake_, b, &BodyState::awake_slot);
  if (b.woken_step == step_count_ + 1) erase_slot(woken_, b, &BodyState::woken_slot);
  // Out of both lists now; marks left as they were would send a second forget (a body set aside
  // and then destroyed in one frame) looking through the whole list for it in vain.
  b.reported_step = BodyState::kNoStep;
  b.woken_step = BodyState::kNoStep;
  if (b.has_target_position || b.has_target_rotation) swap_erase(targeted_, &b);
  if (b.parent_body) nested_unsorted_ = true;
  b.has_target_position = false;
  b.has_target_rotation = false;
}

void PhysicsWorld::write_back_after_step() {
  if (nested_unsorted_) {
    nested_unsorted_ = false;
    nested_.clear();
    for (BodyState* b : bodies_) {
      if (b->in_world && b->parent_body) nested_.push_back(b);
    }
    std::sort(nested_.begin(), nested_.end(), [](const BodyState* x, const BodyState* y) {
      return x->depth != y->depth ? x->depth < y->depth : x->serial < y->serial;
    });
  }
  // Bodies under no other body first, in any order; then those under one, parents first, so
  // that a parent's write does not carry its children off their simulated places.
  for (BodyState* b : awake_) {
    if (!b->parent_body) write_back(*b);
  }
  for (BodyState* b : targeted_) {
    if (b->kinematic && !b->parent_body && b->in_world) write_back(*b);
  }
  for (BodyState* b : nested_) {
    if (!b->in_world) continue;
    bool write;
    if (b->kinematic) {
      write = b->has_target_position || b->has_target_rotation;
    } else {
      // A child body simulates in world space: when its parent moved, put it back.
      write = b->reported_step == step_count_ ||
              (b->parent_body && b->parent_body->written_step == step_count_);
    }
    if (write) write_back(*b);
  }
  for (BodyState* b : targeted_) {
    b->has_target_position = false;
    b->has_target_rotation = false;
  }
  targeted_.clear();
}

void PhysicsWorld::write_back(BodyState& b) {
  const btTransform& t = b.body->getWorldTransform();
  const Vec3 p = to_vec(t.getOrigin());
  const Quat q = to_quat(t.getRotation());
  if (!finite(p) || !finite(q)) return;
  Object& o = *b.object;
  o.set_position(p);
  o.set_rotation(q);
  b.chain = o.parent() ? chain_signature(&o, nullptr) : chain_signature_of_root(o);
  b.written_step = step_count_;
  if (!b.riders.empty()) update_riders(b);
}

}  // namespace engine
