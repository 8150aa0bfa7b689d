#include "engine/physics/volume_events.h"

#include <algorithm>

#include "engine/physics/collider.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/rigid_body.h"

namespace engine {

using namespace physics_detail;

namespace {

// The first point of a manifold at which the two overlap, or null. Touching is not
// overlapping: a volume counts what is inside it. The points of one manifold all name the same
// parts of the two objects (a compound's children meet through manifolds of their own).
const btManifoldPoint* first_inside(const btPersistentManifold& m) {
  for (int i = 0; i < m.getNumContacts(); ++i) {
    const btManifoldPoint& p = m.getContactPoint(i);
    if (p.getDistance() < 0.0f) return &p;
  }
  return nullptr;
}

template <class X, class Y>
bool serials_less(const X& x, const Y& y) {
  return x.serial_a != y.serial_a ? x.serial_a < y.serial_a : x.serial_b < y.serial_b;
}

}  // namespace

void PhysicsWorld::refresh_volume_points(btCollisionObject& object) {
  // The points Bullet keeps in a manifold were found on the old shape and stay until the
  // objects move, so a trigger that shrank around a resting body would never report the exit.
  // Drop them for the next step to find afresh, and wake the bodies concerned: Bullet skips a
  // pair in which nothing is awake. Solid contacts keep theirs, so that a collider that grows
  // back to size over many steps is not reported as touching anew at each one.
  for (size_t i = volume_manifolds_.size(); i-- > 0;) {
    if (i >= volume_manifolds_.size()) continue;
    btPersistentManifold* m = volume_manifolds_[i];
    if (m->getBody0() != &object && m->getBody1() != &object) continue;
    for (const btCollisionObject* o : {m->getBody0(), m->getBody1()}) {
      auto* rb = btRigidBody::upcast(const_cast<btCollisionObject*>(o));
      if (rb && !rb->isStaticOrKinematicObject()) rb->activate(true);
    }
    // Its end is reported to manifold_ended, which takes it out of the list.
    m->clearManifold();
  }
}

void PhysicsWorld::report_volume_events() {
  // What each manifold with a trigger holds now, in the order of its pair. The manifolds are
  // kept in that order, so from one step to the next this is a check rather than a sort.
  volume_seen_.clear();
  for (btPersistentManifold* m : volume_manifolds_) {
    VolumeSeen seen{0, 0, nullptr, nullptr, m};
    const btManifoldPoint* p = first_inside(*m);
    if (p) {
      ColliderState* a = collider_of(m->getBody0(), p->m_index0);
      ColliderState* b = collider_of(m->getBody1(), p->m_index1);
      if (a && b && a != b) {
        if (a->serial > b->serial) std::swap(a, b);
        seen = {a->serial, b->serial, a, b, m};
      }
    }
    volume_seen_.push_back(seen);
  }
  auto seen_less = [](const VolumeSeen& x, const VolumeSeen& y) { return serials_less(x, y); };
  if (!std::is_sorted(volume_seen_.begin(), volume_seen_.end(), seen_less)) {
    std::sort(volume_seen_.begin(), volume_seen_.end(), seen_less);
    for (size_t k = 0; k < volume_seen_.size(); ++k) {
      volume_manifolds_[k] = volume_seen_[k].manifold;
    }
  }
  // One pair however many manifolds show it (the parts of a compound).
  overlaps_scratch_.clear();
  for (const VolumeSeen& v : volume_seen_) {
    if (!v.a) continue;
    if (!overlaps_scratch_.empty() && overlaps_scratch_.back().a == v.a &&
        overlaps_scratch_.back().b == v.b) {
      continue;
    }
    overlaps_scratch_.push_back({v.serial_a, v.serial_b, v.a, v.b, false});
  }
  auto less = [](const VolumePair& x, const VolumePair& y) { return serials_less(x, y); };
  volume_events_.clear();
  size_t i = 0;
  size_t j = 0;
  while (i < overlaps_.size() || j < overlaps_scratch_.size()) {
    if (j == overlaps_scratch_.size() ||
        (i < overlaps_.size() && less(overlaps_[i], overlaps_scratch_[j]))) {
      if (overlaps_[i].told) {
        volume_events_.push_back({overlaps_[i].a, overlaps_[i].b, VolumeEvent::Exited, 0});
      }
      ++i;
    } else if (i == overlaps_.size() || less(overlaps_scratch_[j], overlaps_[i])) {
      volume_events_.push_back(
          {overlaps_scratch_[j].a, overlaps_scratch_[j].b, VolumeEvent::Entered, j});
      ++j;
    } else {
      overlaps_scratch_[j].told = overlaps_[i].told;
      volume_events_.push_back({overlaps_scratch_[j].a, overlaps_scratch_[j].b,
                                overlaps_[i].told ? VolumeEvent::Stay : VolumeEvent::Entered, j});
      ++i;
      ++j;
    }
  }
  overlaps_.swap(overlaps_scratch_);
  const uint64_t edits = overlap_edits_;
  for (size_t k = 0; k < volume_events_.size(); ++k) {
    const VolumeEvent e = volume_events_[k];
    if (e.kind == VolumeEvent::Exited) {
      deliver_volume(*e.a, *e.b, VolumeEvent::Exited);
      deliver_volume(*e.b, *e.a, VolumeEvent::Exited);
      continue;
    }
    // An earlier handler may have taken one side out (its exit went out then), which edits the
    // list: then look the pair up again.
    VolumePair* pair = &overlaps_[e.index];
    if (overlap_edits_ != edits) {
      auto it = std::lower_bound(overlaps_.begin(), overlaps_.end(),
                                 VolumePair{e.a->serial, e.b->serial, e.a, e.b, false}, less);
      if (it == overlaps_.end() || it->a != e.a || it->b != e.b) continue;
      pair = &*it;
    }
    if (e.kind == VolumeEvent::Entered) {
      pair->told = true;
      deliver_volume(*e.a, *e.b, VolumeEvent::Entered);
      deliver_volume(*e.b, *e.a, VolumeEvent::Entered);
    }
    deliver_volume(*e.a, *e.b, VolumeEvent::Stay);
    deliver_volume(*e.b, *e.a, VolumeEvent::Stay);
  }
}

void PhysicsWorld::report_exits_now(ColliderState& s) {
  // Delivering may take more colliders out, which edits the list: find each pair afresh.
  for (;;) {
    auto it = std::find_if(overlaps_.begin(), overlaps_.end(),
                           [&](const VolumePair& p) { return p.a == &s || p.b == &s; });
    if (it == overlaps_.end()) return;
    const VolumePair pair = *it;
    overlaps_.erase(it);
    ++overlap_edits_;
    if (!pair.told) continue;
    deliver_volume(*pair.a, *pair.b, VolumeEvent::Exited);
    deliver_volume(*pair.b, *pair.a, VolumeEvent::Exited);
  }
}

void PhysicsWorld::deliver_volume(ColliderState& self, ColliderState& other, int kind) {
  Collider& other_collider = *other.collider;
  auto tell = [&](Object& o) {
    for (size_t i = 0; i < o.components().size(); ++i) {
      Component* c = o.components()[i].get();
      if (!c->is_active_and_enabled()) continue;
      switch (kind) {
        case VolumeEvent::Entered:
          c->OnVolumeEntered(other_collider);
          break;
        case VolumeEvent::Stay:
          c->OnVolumeStay(other_collider);
          break;
        default:
          c->OnVolumeExited(other_collider);
          break;
      }
    }
  };
  Object& o = self.collider->object();
  tell(o);
  if (self.owner && &self.owner->component->object() != &o) tell(self.owner->component->object());
}

}  // namespace engine
