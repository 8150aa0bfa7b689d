/*
 * Turns a contact, a player's touch, an explosion or a direct call into at most one break of a
 * piece. Each path tests the guards, sets _breaker and calls SpawnChild, which copies the piece's
 * place and motion into _breakState and hands them to the group in _DLMaster; the piece then ends
 * through BreakAndDestroy. While _bonded is set no path breaks the piece, and contacts and
 * explosions go to its structure instead; JoinStructure and LeaveStructure switch that state.
 * OnFrame drives the collider's growth and the removal check.
 */
#include "destruction/pieces/physics_controller_child.h"

#include <algorithm>
#include <typeinfo>

#include <glm/geometric.hpp>

#include "destruction/control/fps_controller_singleton.h"
#include "destruction/control/physics_controller.h"
#include "destruction/control/projectile.h"
#include "destruction/pieces/physics_controller_master.h"
#include "engine/audio/audio_service.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"

namespace destruction {

// The cast on breakObject picks the overload that takes only a bool, since the name alone fits
// three methods. Running state such as _bonded, _damage and _breakState is not registered.
void PhysicsController_Child::describe(engine::TypeBuilder<PhysicsController_Child>& t) {
  t.field("positionFrozen", &PhysicsController_Child::positionFrozen)
      .field("preventBreaking", &PhysicsController_Child::preventBreaking)
      .field("_FlipMaterials", &PhysicsController_Child::_FlipMaterials)
      .field("playerCanBreak", &PhysicsController_Child::playerCanBreak)
      .field("_passDownMass", &PhysicsController_Child::_passDownMass)
      .field("_breaker", &PhysicsController_Child::_breaker)
      .field("breakStrength", &PhysicsController_Child::breakStrength)
      .field("scaleCol", &PhysicsController_Child::scaleCol)
      .field("_DLMaster", &PhysicsController_Child::_DLMaster)
      .field("_CanExplode", &PhysicsController_Child::_CanExplode)
      .enum_field("colType", &PhysicsController_Child::colType,
                  {{"box", box},
                   {"sphere", sphere},
                   {"mesh", mesh},
                   {"notSupported", notSupported},
                   {"nullCollider", nullCollider}})
      .field("boxCol", &PhysicsController_Child::boxCol)
      .field("sphereCol", &PhysicsController_Child::sphereCol)
      .field("settleDrag", &PhysicsController_Child::settleDrag)
      .field("settleAngularDrag", &PhysicsController_Child::settleAngularDrag)
      .field("sleepVelocity", &PhysicsController_Child::sleepVelocity)
      .field("sleepAngularVelocity", &PhysicsController_Child::sleepAngularVelocity)
      .field("sleepTime", &PhysicsController_Child::sleepTime)
      .field("rollingFriction", &PhysicsController_Child::rollingFriction)
      .op("breakObject", static_cast<void (PhysicsController_Child::*)(bool)>(
                             &PhysicsController_Child::breakObject))
      .op("explodeObject", &PhysicsController_Child::explodeObject)
      .op("BreakObjectHelper", &PhysicsController_Child::BreakObjectHelper)
      .op("SpawnChild", &PhysicsController_Child::SpawnChild)
      .op("ScaleCollider", &PhysicsController_Child::ScaleCollider)
      .op("PlayParticleSystem", &PhysicsController_Child::PlayParticleSystem)
      .op("PlayBreakingSound", &PhysicsController_Child::PlayBreakingSound);
}

// --- lifecycle -------------------------------------------------------------------------------

void PhysicsController_Child::OnLoad() {
  Brix_Physics::OnLoad();
  // The settling values are copied once, at load. Changing the piece's fields later does not reach
  // the body from here.
  if (engine::RigidBody* body = object().get_component<engine::RigidBody>()) {
    body->drag = settleDrag;
    body->angular_drag = settleAngularDrag;
    body->sleep_threshold = sleepVelocity;
    body->angular_sleep_threshold = sleepAngularVelocity;
    body->sleep_time = sleepTime;
    body->rolling_friction = rollingFriction;
  }
}

void PhysicsController_Child::OnBegin() {
  Brix_Main::OnBegin();
  SetInitialChunkProperties();
  FindColliderType();
  if (!_hasGrowthTarget) {
    // Never shrunk: the collider is at its full size already, so any growth ends at once.
    if (auto* b = boxCol.get()) _finalScale = b->size;
    // A sphere has one size, so its radius fills all three components; ScaleCollider compares only
    // x.
    if (auto* s = sphereCol.get()) _finalScale = engine::Vec3(s->radius);
  }
  // HandOver gives passDownBreakage to the next group, and a piece that begins with it set breaks
  // itself after this short delay. If the piece has joined a structure or broken by then, the
  // guards in breakObject turn the call into nothing.
  if (passDownBreakage) invoke("BreakObjectHelper", 0.1);
}

void PhysicsController_Child::FindColliderType() {
  auto* collider = object().get_component<engine::Collider>();
  if (!collider) {
    colType = nullCollider;
    return;
  }
  // typeid compares the exact type, so a class derived from BoxCollider is not taken for a box and
  // ends in the last branch. The match is also what makes each static_cast below valid.
  const std::type_info& kind = typeid(*collider);
  if (kind == typeid(engine::BoxCollider)) {
    colType = box;
    boxCol = static_cast<engine::BoxCollider*>(collider);
  } else if (kind == typeid(engine::SphereCollider)) {
    colType = sphere;
    sphereCol = static_cast<engine::SphereCollider*>(collider);
  } else if (kind == typeid(engine::MeshCollider)) {
    colType = mesh;
  } else {
    engine::log_line("Collider Type not supported. Please submit bug report.");
    colType = notSupported;
  }
}

void PhysicsController_Child::SetMaterials() {
  Brix_Physics::SetMaterials();
  const PhysicsController* controller = _physicsController.get();
  if (!controller || !controller->overrideMaterials) return;
  auto* renderer = object().get_component<engine::Renderer>();
  if (!renderer) return;
  const engine::Material* outside = controller->outsideMaterial;
  const engine::Material* inside = controller->insideMaterial;
  std::vector<const engine::Material*>& slots = renderer->materials;
  // Written slot by slot: the list keeps its size, so dressing a piece never allocates. A
  // renderer with some other number of slots keeps the materials its content gave it.
  switch (slots.size()) {
    case 1:
      slots[0] = outside;
      break;
    case 2:
      slots[0] = _FlipMaterials ? inside : outside;
      slots[1] = _FlipMaterials ? outside : inside;
      break;
    case 3:
      // With three slots _FlipMaterials has no effect: both outer slots take the outside material.
      slots[0] = outside;
      slots[1] = inside;
      slots[2] = outside;
      break;
    default:
      break;
  }
}

void PhysicsController_Child::OnFrame() {
  if (scaleCol) ScaleCollider();
  if (_deleteable) CheckForRemoval();
}

// --- operations ------------------------------------------------------------------------------

void PhysicsController_Child::breakObject(bool b) {
  // A piece breaks once: a forced break that comes after it broke (its own delayed break
  // firing on the deactivated level-0 piece, a second caller in the same frame) would take
  // more groups from the stacks and double the pieces. A piece held in a structure breaks only
  // by its bonds.
  if (!b || !canBreak || _breaker || _bonded) return;
  // HandOver copies this flag to the group, so a forced break is passed on to the next level,
  // where a break by contact passes on the value the piece already had.
  passDownBreakage = true;
  if (engine::RigidBody* body = GetRigidbody()) body->set_kinematic(false);
  // Set before SpawnChild, so that a contact or a second call arriving during the hand-over finds
  // the piece already broken.
  _breaker = true;
  SpawnChild();
}

// The force is added straight to the velocity, whatever the mass: (1, 0, 0) with a force of (0, 5,
// 0) gives (1, 5, 0). It must be written before the break, because CaptureBreakState reads the
// body's velocity and the group receives that copy. The guards are repeated here so that a refused
// break leaves the motion alone.
void PhysicsController_Child::breakObject(bool b, const engine::Vec3& force) {
  if (!b || !canBreak || _breaker || _bonded) return;
  if (engine::RigidBody* body = GetRigidbody()) {
    body->set_kinematic(false);
    body->set_velocity(body->velocity() + force);
  }
  breakObject(true);
}

// Adds the spin, then goes on through the force overload to the plain one. Both inner calls are
// virtual, so a level class that overrides them gets to decide again at each step.
void PhysicsController_Child::breakObject(bool b, const engine::Vec3& force,
                                          const engine::Vec3& rotation) {
  if (!b || !canBreak || _breaker || _bonded) return;
  if (engine::RigidBody* body = GetRigidbody()) {
    body->set_kinematic(false);
    body->set_angular_velocity(body->angular_velocity() + rotation);
  }
  breakObject(true, force);
}

void PhysicsController_Child::BreakObjectHelper() {
  breakObject(true);
}

void PhysicsController_Child::explodeObject() {
  explodeObjectAt(object().position());
}

bool PhysicsController_Child::ExplodesWhereStruck() const {
  if (_bonded) return true;
  const PhysicsController* controller = _physicsController.get();
  return level == 0 && controller && controller->Structure();
}

void PhysicsController_Child::explodeObjectAt(const engine::Vec3& point) {
  // A piece held in a structure may be blown at again and again: each blast reaches the bonds
  // around it.
  if (!_CanExplode && !_bonded) return;
  PhysicsController* controller = _physicsController.get();
  const engine::Vec3 position = ExplodesWhereStruck() ? point : object().position();
  if (controller) controller->PopExplosionSphere(position);
  if (_bonded) {
    if (StructureBonds* structure = _structure.get()) structure->Explode(position);
  } else {
    // SpawnChild may read _hit during the break (level 0 passes it to its structure), so it is
    // filled first and cleared afterwards, lest a later break report this explosion.
    _hit = {StructureHit::Kind::Explosion, position, engine::Vec3(0.0f), 0.0f};
    breakObject(true);
    _hit = {};
    // Spent even when breakObject refused the break, so an unbonded piece sets off one explosion
    // at most until the flag is set again.
    _CanExplode = false;
  }
  if (controller && controller->explosionSound) {
    world().service<engine::AudioService>().play_clip_at(controller->explosionSound, position,
                                                         controller->audioVolume);
  }
}

// Order matters here: a bonded piece leaves before the break tests, and an explosive shot is
// looked for before the controller is asked whether the other object may break this one. Bonded
// pieces being gone by then, ExplodesWhereStruck can only mean the level-0 whole of a structure.
void PhysicsController_Child::OnContact(const engine::Contact& collision) {
  if (_bonded) {
    if (StructureBonds* structure = _structure.get()) {
      if (!preventBreaking) structure->PieceHit(_structurePiece, collision);
    }
    return;
  }
  if (_breaker || !canBreak || preventBreaking) return;
  engine::Object* other = collision.other.get();
  if (!other) return;
  // The whole of a structure that an explosive shot strikes explodes where it was struck, even
  // when its own contact comes first: broken by the blow, it would be gone before the shot heard
  // of it.
  if (ExplodesWhereStruck() && object().compare_tag("Breakable")) {
    if (auto* shot = other->get_component<projectile_Explosive>()) {
      shot->Strike(*this, collision.point);
      return;
    }
  }
  const PhysicsController* controller = _physicsController.get();
  if (controller && !controller->CanGameObjectDestroyBreakableObject(*other)) return;
  const float force = GetImpactForce(collision);
  const float strength = static_cast<float>(breakStrength);
  // A single hit must exceed the strength, while added damage need only reach it: at strength 10 a
  // hit of 10 does not break the piece by itself, but does when accumulateDamage is on. A force
  // handed down from the level above breaks the piece at its first accepted contact, however
  // light.
  bool breaks = force > strength || _PassDownContactForce > strength;
  if (!breaks && controller && controller->accumulateDamage) breaks = AddDamage(force) >= strength;
  if (breaks) {
    // Replaces the force inherited from above, so the next group receives what this contact
    // delivered.
    _PassDownContactForce = force;
    const float speed = glm::length(collision.relative_velocity);
    // The direction is a unit vector: a relative velocity of (3, 0, 4) has speed 5 and gives (0.6,
    // 0, 0.8). Below 1e-4 it stays zero, which avoids dividing by almost nothing.
    _hit = {StructureHit::Kind::Contact, collision.point,
            speed > 1e-4f ? collision.relative_velocity / speed : engine::Vec3(0.0f), force};
    _breaker = true;
    SpawnChild();
  }
}

// Works out the decay since the last hit without storing it. With a decay of 2 per second, a
// damage of 6 reads 4 one second later, and a further hit of 5 makes 9. The result stops at zero,
// so a long rest never builds up credit against later hits.
float PhysicsController_Child::Damage() const {
  const PhysicsController* controller = _physicsController.get();
  const float decay = controller ? controller->damageDecay : 0.0f;
  const double since = world().time().game_time - _damageTime;
  return std::max(0.0f, _damage - decay * static_cast<float>(since));
}

float PhysicsController_Child::AddDamage(float force) {
  // Decayed when it is next touched, not every frame: a piece that nothing hits costs nothing.
  _damage = Damage() + force;
  _damageTime = world().time().game_time;
  return _damage;
}

// The player needs no force to break a piece this way, only the tag and playerCanBreak, which
// HandOver passes on to the next group.
void PhysicsController_Child::OnVolumeEntered(engine::Collider& collider) {
  if (_breaker || !canBreak || !playerCanBreak || preventBreaking || _bonded) return;
  if (!collider.object().compare_tag("Player")) return;
  _breaker = true;
  SpawnChild();
}

void PhysicsController_Child::SpawnChild() {
  CaptureBreakState();
  if (PhysicsController_Master* group = _DLMaster.get()) HandOver(*group);
}

void PhysicsController_Child::CaptureBreakState() {
  const engine::Object& self = object();
  _breakState.position = self.position();
  _breakState.rotation = self.rotation();
  _breakState.localScale = self.local_scale();
  // Without a body the motion and mass keep their earlier values, zero at first.
  if (const engine::RigidBody* body = GetRigidbody()) {
    _breakState.velocity = body->velocity();
    _breakState.angularVelocity = body->angular_velocity();
    _breakState.mass = body->mass;
  }
}

// The controller, mass and pass-down values are all written before EnableChildren, so the group
// holds them when it wakes its pieces. BreakAndDestroy comes last and runs once per hand-over, so
// a level that hands over to several groups must bear being ended repeatedly.
void PhysicsController_Child::HandOver(PhysicsController_Master& group) {
  engine::Object& target = group.object();
  // Placed before it wakes, so that its body enters the simulation where the piece was.
  target.set_local_scale(_breakState.localScale);
  target.set_rotation(_breakState.rotation);
  target.set_position(_breakState.position);
  target.set_active(true);
  group.playerCanBreak = playerCanBreak;
  engine::RigidBody* body = group.GetRigidbody();
  if (!body) body = target.get_component<engine::RigidBody>();
  if (body) {
    body->set_velocity(_breakState.velocity);
    body->set_angular_velocity(_breakState.angularVelocity);
  }
  group._PhysicsController(_physicsController.get());
  if (body) body->set_mass(_breakState.mass);
  group.passDownBreakage = passDownBreakage;
  group.PassDownContactForce(_PassDownContactForce);
  group.EnableChildren();
  BreakAndDestroy();
}

void PhysicsController_Child::ScaleCollider() {
  // Each frame closes a share of the remaining gap: from 0.5 towards 1.0 at a fraction of 0.1 the
  // size goes to 0.55, then 0.595. The clamp keeps a long frame from overshooting the target.
  const float fraction = std::clamp(world().time().frame_time * scaleTime, 0.0f, 1.0f);
  switch (colType) {
    case box: {
      engine::BoxCollider* c = boxCol.get();
      if (c && c->size.x < _finalScale.x) {
        c->size += (_finalScale - c->size) * fraction;
      } else {
        scaleCol = false;
      }
      break;
    }
    case sphere: {
      engine::SphereCollider* c = sphereCol.get();
      if (c && c->radius < _finalScale.x) {
        c->radius += (_finalScale.x - c->radius) * fraction;
      } else {
        scaleCol = false;
      }
      break;
    }
    case mesh:
      scaleCol = false;
      break;
    default:
      // Once per piece: a line every frame would fill the log for the piece's whole life.
      if (!_scaleFaultLogged) {
        _scaleFaultLogged = true;
        engine::log_line(
            "Scale collider was called on a collider type that is not supported. Please submit "
            "bug report.");
      }
      break;
  }
}

void PhysicsController_Child::PlayParticleSystem() {
  PhysicsController* controller = _physicsController.get();
  if (!controller) return;
  const double now = world().time().game_time;
  // The time is kept in the controller, so pieces that share one also share the spacing, and of
  // several breaking in the same instant only the first shows the effect.
  if (!(now > controller->ParticleSystemDelayTime())) return;
  controller->ParticleSystemDelayTime(now + PhysicsController::kParticleSystemSpacing);
  controller->ShowBreakEffect(object().position(), object().rotation());
}

void PhysicsController_Child::PlayBreakingSound() {
  const PhysicsController* controller = _physicsController.get();
  if (!controller || controller->breakSounds.empty()) return;
  // Asked only once there is a sound to choose from.
  if (!FPSController_Singleton::Instance(world()).CanPlayBreakingSound()) return;
  const int count = static_cast<int>(controller->breakSounds.size());
  const engine::Sound* clip = controller->breakSounds[world().random().range(0, count)];
  world().service<engine::AudioService>().play_clip_at(clip, object().position(),
                                                       controller->audioVolume);
}

void PhysicsController_Child::JoinStructure(StructureBonds& structure, int index) {
  _structure = &structure;
  _structurePiece = index;
  _bonded = true;
  // Stops OnFrame from checking for removal while the piece is held.
  _deleteable = false;
  passDownBreakage = false;
  _PassDownContactForce = 0.0f;
}

// _structure keeps its old value, but it is read only while _bonded is set. The lifetime must be
// stored before SetChunkProperties runs.
void PhysicsController_Child::LeaveStructure(bool passDown, float passDownForce, float lifetime) {
  _bonded = false;
  passDownBreakage = passDown;
  _PassDownContactForce = passDownForce;
  chunkLifetime = lifetime;
  SetChunkProperties();
}

void PhysicsController_Child::RememberGrowthTarget(const engine::Vec3& fullSize) {
  if (_hasGrowthTarget) return;  // shrunk twice: the target is the size before the first
  _hasGrowthTarget = true;
  _finalScale = fullSize;
}

}  // namespace destruction
