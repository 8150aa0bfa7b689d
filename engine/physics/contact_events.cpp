/*
 * Turns the manifolds that began in a step into OnContact calls. report_contact_events makes a
 * record of each started manifold that still has a point and two different colliders, sorts the
 * records by pair and depth, and passes the first of each pair to deliver_contact, once for either
 * side. Handlers run in the middle of that loop and may change colliders, so the state of both is
 * checked again before each delivery.
 */
#include "engine/physics/contact_events.h"

#include <algorithm>

#include "engine/physics/collider.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/rigid_body.h"

namespace engine {

using namespace physics_detail;
using Kind = PhysicsWorld::Actor::Kind;

namespace {

// The deepest point of a manifold, or null when it has none.
const btManifoldPoint* deepest(const btPersistentManifold& m) {
  const btManifoldPoint* best = nullptr;
  for (int i = 0; i < m.getNumContacts(); ++i) {
    const btManifoldPoint& p = m.getContactPoint(i);
    // Overlap is a negative distance, so the smallest is the deepest: -0.03 beats 0.01.
    if (!best || p.getDistance() < best->getDistance()) best = &p;
  }
  return best;
}

bool pair_less(const PhysicsWorld::ColliderState* a1, const PhysicsWorld::ColliderState* b1,
               const PhysicsWorld::ColliderState* a2, const PhysicsWorld::ColliderState* b2) {
  // By serial and not by address, since addresses can differ from run to run and would change the
  // order of the calls.
  return a1->serial != a2->serial ? a1->serial < a2->serial : b1->serial < b2->serial;
}

}  // namespace

void PhysicsWorld::report_contact_events() {
  contact_events_.clear();
  auto velocity_of = [](const btCollisionObject* obj) {
    auto* a = static_cast<const Actor*>(obj->getUserPointer());
    if (a->kind == Kind::Body) {
      auto* b = static_cast<const BodyState*>(a);
      // A kinematic body's velocity is the one Bullet worked out for this step's move.
      if (b->kinematic) return b->body->getLinearVelocity();
      // pre_velocity counts only if it was recorded for this very step; otherwise the body is
      // taken as at rest.
      return b->pre_step == b->world->step_count_ ? b->pre_velocity : btVector3(0, 0, 0);
    }
    if (a->kind == Kind::Character) return static_cast<const ColliderState*>(a)->velocity;
    return btVector3(0, 0, 0);
  };
  for (btPersistentManifold* m : started_manifolds_) {
    const btManifoldPoint* p = deepest(*m);
    // A manifold that began in the step may have lost its points again.
    if (!p) continue;
    ColliderState* a = collider_of(m->getBody0(), p->m_index0);
    ColliderState* b = collider_of(m->getBody1(), p->m_index1);
    if (!a || !b || a == b) continue;
    ContactEvent e{a,
                   b,
                   0.5f * (p->getPositionWorldOnA() + p->getPositionWorldOnB()),
                   p->m_normalWorldOnB,
                   velocity_of(m->getBody0()),
                   velocity_of(m->getBody1()),
                   p->getDistance()};
    // The lower serial goes first, so that manifolds listing the same two colliders in opposite
    // orders sort together: serials 7 and 3 become 3 and 7. The velocities and the normal must
    // turn with them.
    if (a->serial > b->serial) {
      std::swap(e.a, e.b);
      std::swap(e.velocity_a, e.velocity_b);
      e.normal = -e.normal;
    }
    contact_events_.push_back(e);
  }
  started_manifolds_.clear();
  // A pair met through several manifolds (parts of a compound) reports its deepest point.
  std::sort(contact_events_.begin(), contact_events_.end(),
            [](const ContactEvent& x, const ContactEvent& y) {
              if (x.a != y.a || x.b != y.b) return pair_less(x.a, x.b, y.a, y.b);
              return x.depth < y.depth;
            });
  for (size_t k = 0; k < contact_events_.size(); ++k) {
    const ContactEvent e = contact_events_[k];
    // One contact per pair of colliders, however many manifolds it took.
    if (k > 0 && contact_events_[k - 1].a == e.a && contact_events_[k - 1].b == e.b) continue;
    if (!e.a->wanted || !e.b->wanted) continue;
    deliver_contact(*e.a, *e.b, e, true);
    // The first side's handlers may have disabled or removed either collider.
    if (!e.a->wanted || !e.b->wanted) continue;
    deliver_contact(*e.b, *e.a, e, false);
  }
}

void PhysicsWorld::deliver_contact(ColliderState& self, ColliderState& other, const ContactEvent& e,
                                   bool first) {
  Contact contact;
  contact.other = Handle<Object>(&other.collider->object());
  contact.other_collider = Handle<Collider>(other.collider);
  contact.other_body = Handle<RigidBody>(other.owner ? other.owner->component : nullptr);
  const btVector3 mine = first ? e.velocity_a : e.velocity_b;
  const btVector3 theirs = first ? e.velocity_b : e.velocity_a;
  // The other's velocity as seen from this side: own (1, 0, 0) and other (-2, 0, 0) give (-3, 0,
  // 0), and the other side gets the opposite.
  contact.relative_velocity = to_vec(theirs - mine);
  contact.point = to_vec(e.point);
  contact.normal = to_vec(first ? e.normal : -e.normal);
  auto tell = [&](Object& o) {
    // Goes by index and reads the size each time, since OnContact may add or remove components.
    for (size_t i = 0; i < o.components().size(); ++i) {
      Component* c = o.components()[i].get();
      if (c->is_active_and_enabled()) c->OnContact(contact);
    }
  };
  Object& o = self.collider->object();
  tell(o);
  // The body's object hears of it too, unless it is the collider's own object, which has just been
  // told.
  if (self.owner && &self.owner->component->object() != &o) tell(self.owner->component->object());
}

}  // namespace engine
