#include "engine/physics/character_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/physics_internal.h"

namespace engine {

using namespace physics_detail;

namespace {

constexpr int kSlideIterations = 4;
constexpr int kRecoverIterations = 4;
constexpr float kTiny = 1e-6f;

// The body and colliders on the character's own object ride along with it (the solid box that
// rays hit, the trigger it sees with): they are never in its way.
bool rides_with(const btCollisionObject* o, const Object& self) {
  const auto* actor = static_cast<const PhysicsWorld::Actor*>(o->getUserPointer());
  if (actor == nullptr) return false;
  if (actor->kind == PhysicsWorld::Actor::Kind::Body) {
    return static_cast<const PhysicsWorld::BodyState*>(actor)->object == &self;
  }
  return static_cast<const PhysicsWorld::ColliderState*>(actor)->host == &self;
}

// A dynamic body light enough for the character to push aside (push_mass).
bool gives_way(const btCollisionObject* o, float push_mass) {
  if (!(push_mass > 0.0f)) return false;
  const btRigidBody* body = btRigidBody::upcast(o);
  return body && !body->isStaticOrKinematicObject() && body->getInvMass() > 0.0f &&
         body->getInvMass() * push_mass >= 1.0f;
}

// The first solid thing a sweep of the capsule meets. Triggers and the capsule itself are not in
// the way, nor what gives way to it, nor a surface it moves away from or along (so that a
// capsule resting against a wall can leave it).
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
  SweepCallback(const btCollisionObject* self, const Object& owner, float push_mass,
                const btVector3& from, const btVector3& to)
      : ClosestConvexResultCallback(from, to),
        self_(self),
        owner_(owner),
        push_mass_(push_mass),
        dir_((to - from).normalized()) {
    m_collisionFilterGroup = kCharacterGroup;
    m_collisionFilterMask = kSolidGroups;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o == self_ || !o->hasContactResponse() || rides_with(o, owner_) ||
        gives_way(o, push_mass_)) {
      return false;
    }
    return ClosestConvexResultCallback::needsCollision(proxy);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
    const btVector3 n = normal_in_world ? r.m_hitNormalLocal
                                        : r.m_hitCollisionObject->getWorldTransform().getBasis() *
                                              r.m_hitNormalLocal;
    if (n.dot(dir_) > -1e-3f) return m_closestHitFraction;
    return ClosestConvexResultCallback::addSingleResult(r, normal_in_world);
  }
  const btCollisionObject* self_;
  const Object& owner_;
  float push_mass_;
  btVector3 dir_;
};

// The deepest overlap of the capsule with one other object, as the push that ends it.
struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
  explicit PenetrationCallback(const btCollisionObject* self) : self_(self) {}
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    const btScalar depth = -cp.getDistance();
    if (depth > depth_) {
      depth_ = depth;
      // The normal points from the second object toward the first.
      push_ = a->getCollisionObject() == self_ ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    }
    return 0;
  }
  const btCollisionObject* self_;
  btScalar depth_ = 0;
  btVector3 push_{0, 0, 0};
};

class Mover {
 public:
  Mover(btCollisionWorld& world, btGhostObject& ghost, const Object& owner,
        const btConvexShape& shape, float skin, float floor_y, float push_mass)
      : world_(world),
        ghost_(ghost),
        owner_(owner),
        shape_(shape),
        skin_(skin),
        floor_y_(floor_y),
        push_mass_(push_mass) {}

  // How far along `delta` from `pos` the capsule gets (0..1), and the normal of what stops it.
  float sweep(const btVector3& pos, const btVector3& delta, btVector3& normal) const {
    if (delta.length2() < kTiny * kTiny) return 1.0f;
    const btTransform from(btQuaternion::getIdentity(), pos);
    const btTransform to(btQuaternion::getIdentity(), pos + delta);
    SweepCallback cb(&ghost_, owner_, push_mass_, pos, pos + delta);
    world_.convexSweepTest(&shape_, from, to, cb, 0.0f);
    if (!cb.hasHit()) return 1.0f;
    normal = cb.m_hitNormalWorld.safeNormalize();
    return cb.m_closestHitFraction;
  }

  // Moves along `delta`, sliding along what it meets. With walls_upright a surface too steep to
  // stand on blocks like a vertical wall, so that walking never climbs it.
  void slide(btVector3& pos, btVector3 delta, bool walls_upright, uint8_t& flags) const {
    for (int i = 0; i < kSlideIterations && delta.length2() > kTiny * kTiny; ++i) {
      btVector3 n;
      const float len = delta.length();
      const float f = sweep(pos, delta, n);
      if (f >= 1.0f) {
        pos += delta;
        return;
      }
      const float travel = std::max(0.0f, f * len - skin_);
      pos += delta * (travel / len);
      btVector3 rest = delta * (1.0f - travel / len);
      if (n.y() >= floor_y_) {
        flags |= kCollidedBelow;
      } else if (n.y() < -0.5f) {
        flags |= kCollidedAbove;
      } else {
        flags |= kCollidedSides;
        if (walls_upright) {
          n.setY(0.0f);
          if (n.length2() < kTiny) return;
          n.normalize();
        }
      }
      rest -= n * rest.dot(n);
      delta = rest;
    }
  }

  // Pushes the capsule out of whatever moved into it since it last moved, except what gives
  // way to it: the simulation pushes that out of the capsule instead (Bullet wakes a body that
  // a moving kinematic object touches).
  void recover(btVector3& pos) const {
    for (int iteration = 0; iteration < kRecoverIterations; ++iteration) {
      ghost_.setWorldTransform(btTransform(btQuaternion::getIdentity(), pos));
      btVector3 push(0, 0, 0);
      for (int i = 0; i < ghost_.getNumOverlappingObjects(); ++i) {
        btCollisionObject* other = ghost_.getOverlappingObject(i);
        if (!other->hasContactResponse() || rides_with(other, owner_) ||
            gives_way(other, push_mass_)) {
          continue;
        }
        PenetrationCallback cb(&ghost_);
        world_.contactPairTest(&ghost_, other, cb);
        if (cb.depth_ > 1e-4f) push += cb.push_ * cb.depth_;
      }
      if (push.length2() < kTiny * kTiny) return;
      pos += push;
    }
  }

  float floor_y() const { return floor_y_; }

 private:
  btCollisionWorld& world_;
  btGhostObject& ghost_;
  const Object& owner_;
  const btConvexShape& shape_;
  float skin_;
  float floor_y_;
  float push_mass_;
};

}  // namespace

void CharacterController::describe(TypeBuilder<CharacterController>& t) {
  t.field("height", &CharacterController::height)
      .above(0)
      .field("radius", &CharacterController::radius)
      .above(0)
      .field("step_offset", &CharacterController::step_offset)
      .field("slope_limit", &CharacterController::slope_limit)
      .field("skin_width", &CharacterController::skin_width)
      .field("center", &CharacterController::center)
      .field("gravity", &CharacterController::gravity)
      .field("push_mass", &CharacterController::push_mass)
      .at_least(0);
}

void CharacterController::describe_shape(ShapeDesc& out) const {
  out.type = ShapeDesc::Type::Capsule;
  out.radius = radius;
  out.height = height;
  out.center = center;
}

bool CharacterController::shape_matches(const ShapeDesc& built) const {
  return built.type == ShapeDesc::Type::Capsule && same_bits(radius, built.radius) &&
         same_bits(height, built.height) && same(center, built.center);
}

uint8_t CharacterController::move(const Vec3& displacement) {
  flags_ = kCollidedNone;
  if (!finite(displacement)) {
    log_refusal(object(), "CharacterController",
                "refused non-finite move " + text_of(displacement));
    return flags_;
  }
  PhysicsWorld& physics = PhysicsWorld::of(world());
  PhysicsWorld::ColliderState* s = physics.built_state(*this);
  if (!s || !s->object || !s->in_world) return flags_;
  auto& ghost = static_cast<btGhostObject&>(*s->object);
  const auto& shape = static_cast<const btConvexShape&>(*s->shape);
  // A move of its object by code since the capsule last moved counts from where it put it.
  physics.sync_character(*s);
  // The ghost's list of what it overlaps must not hold what was set aside since the last step.
  physics.settle_pairs();
  const float limit = std::clamp(finite(slope_limit) ? slope_limit : 45.0f, 0.0f, 90.0f);
  const float skin = std::max(finite(skin_width) ? skin_width : 0.0f, 0.001f);
  const float step = std::max(finite(step_offset) ? step_offset : 0.0f, 0.0f);
  Mover mover(physics.bullet(), ghost, object(), shape, skin,
              std::cos(limit * 3.14159265f / 180.0f), finite(push_mass) ? push_mass : 0.0f);

  btVector3 pos = ghost.getWorldTransform().getOrigin();
  const btVector3 start = pos;
  mover.recover(pos);

  const btVector3 horizontal(displacement.x, 0.0f, displacement.z);
  const float dy = displacement.y;
  btVector3 n;
  // Up by the step height first, so that a low step is walked over rather than into.
  float raised = 0.0f;
  if (step > 0.0f && grounded_ && dy <= 0.0f && horizontal.length2() > kTiny * kTiny) {
    const float f = mover.sweep(pos, btVector3(0, step, 0), n);
    raised = f >= 1.0f ? step : std::max(0.0f, f * step - skin);
    pos.setY(pos.y() + raised);
  }
  mover.slide(pos, horizontal, true, flags_);
  if (dy > 0.0f) mover.slide(pos, btVector3(0, dy, 0), false, flags_);

  // Down: back from the step, by the fall, and onto a floor within a step below when it was
  // standing (so that walking down stairs and slopes keeps it on them).
  const float down = raised + std::max(0.0f, -dy);
  const float snap = grounded_ && dy <= 0.0f ? step : 0.0f;
  if (down + snap > 0.0f) {
    const float total = down + snap;
    const float f = mover.sweep(pos, btVector3(0, -total, 0), n);
    const float dist = f * total;
    if (f < 1.0f && n.y() >= mover.floor_y()) {
      pos.setY(pos.y() - std::max(0.0f, dist - skin));
      flags_ |= kCollidedBelow;
    } else if (f < 1.0f && dist <= down) {
      // Too steep to stand on: slide down along it.
      const float travel = std::max(0.0f, dist - skin);
      pos.setY(pos.y() - travel);
      btVector3 rest(0, -(down - travel), 0);
      rest -= n * rest.dot(n);
      flags_ |= kCollidedSides;
      mover.slide(pos, rest, false, flags_);
    } else {
      pos.setY(pos.y() - down);
    }
  }

  ghost.setWorldTransform(btTransform(btQuaternion::getIdentity(), pos));
  ghost.setInterpolationWorldTransform(ghost.getWorldTransform());
  Object& o = object();
  o.set_position(to_vec(pos) - o.rotation() * s->built.center);
  physics.character_moved(*s);
  grounded_ = (flags_ & kCollidedBelow) != 0;
  const float dt = world().time().delta();
  velocity_ = dt > 0.0f ? to_vec(pos - start) / dt : Vec3(0.0f);
  s->velocity = to_bt(velocity_);
  return flags_;
}

}  // namespace engine
