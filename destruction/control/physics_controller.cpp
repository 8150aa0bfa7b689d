/*
 * Builds at load what a prop's breaking will take, then hands it out and takes it back in play.
 * OnLoad sizes the group stacks, SetProperties fills them through MakeGroups and PushStack, and
 * the spheres, the effects and an optional StructureBonds follow. DL1 templates own the first
 * stack numbers and DL2 templates the ones after them, and the stack methods share that numbering.
 * Pooled objects wait inactive; PopStack hands its group out still inactive, while spheres and
 * effects are activated as they leave. Spheres come back through RestackExplosionSphere, effects
 * through the timer in OnFrame.
 */
#include "destruction/control/physics_controller.h"

#include <cmath>

#include "destruction/control/build_ahead.h"
#include "destruction/control/explosion_sphere_controller.h"
#include "destruction/control/structure_bonds.h"
#include "destruction/pieces/physics_controller_dl0.h"
#include "destruction/pieces/physics_controller_master.h"
#include "engine/audio/audio_service.h"
#include "engine/content/loader.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace destruction {

void PhysicsController::describe(engine::TypeBuilder<PhysicsController>& t) {
  // The ParticleSystemDelayTime operation is bound to the float wrapper
  // SetParticleSystemDelayTime, because the public name is overloaded as getter and setter.
  t.field("objectMass", &PhysicsController::objectMass)
      .field("overrideMass", &PhysicsController::overrideMass)
      .field("overrideMaterials", &PhysicsController::overrideMaterials)
      .field("playDL0ParticleSystem", &PhysicsController::playDL0ParticleSystem)
      .field("playDL1ParticleSystem", &PhysicsController::playDL1ParticleSystem)
      .field("playDL2ParticleSystem", &PhysicsController::playDL2ParticleSystem)
      .field("playDL0BreakSound", &PhysicsController::playDL0BreakSound)
      .field("playDL1BreakSound", &PhysicsController::playDL1BreakSound)
      .field("playDL2BreakSound", &PhysicsController::playDL2BreakSound)
      .field("physicsMat", &PhysicsController::physicsMat)
      .field("breakParticleSystem", &PhysicsController::breakParticleSystem)
      .field("particleSystemLifetime", &PhysicsController::particleSystemLifetime)
      .field("_ParticleSystemDelayTime", &PhysicsController::_ParticleSystemDelayTime)
      .field("breakableChunks_DL1", &PhysicsController::breakableChunks_DL1)
      .field("breakableChunks_DL2", &PhysicsController::breakableChunks_DL2)
      .field("breakSounds", &PhysicsController::breakSounds)
      .field("audioVolume", &PhysicsController::audioVolume)
      .field("cargoObjects", &PhysicsController::cargoObjects)
      .field("_tempCargo", &PhysicsController::_tempCargo)
      .field("_finalExplosionScale", &PhysicsController::_finalExplosionScale)
      .field("explosionStrength", &PhysicsController::explosionStrength)
      .field("explosionSound", &PhysicsController::explosionSound)
      .field("tagArray", &PhysicsController::tagArray)
      .field("accumulateDamage", &PhysicsController::accumulateDamage)
      .field("damageDecay", &PhysicsController::damageDecay)
      .at_least(0)
      .op("SetProperties", &PhysicsController::SetProperties)
      .op("CreateExplosionSphere", &PhysicsController::CreateExplosionSphere)
      .op("ParticleSystemDelayTime", &PhysicsController::SetParticleSystemDelayTime);
}

void PhysicsController::OnLoad() {
  Brix_Physics::OnLoad();
  // A level can exist only when the one above it does. With DL1 off and DL2 and DL3 on, all three
  // end up off; with only DL2 off, DL3 goes off too.
  if (!DL1Enabled) {
    DL2Enabled = false;
    DL3Enabled = false;
  } else if (!DL2Enabled) {
    DL3Enabled = false;
  }
  const size_t groupsPerStack = object().child_count();
  // Both lists get their stacks even when a level is off, so the numbering depends only on the
  // list lengths. With three DL1 and two DL2 templates there are five stacks: 0 to 2 for DL1, 3
  // and 4 for DL2.
  stacks.assign(breakableChunks_DL1.size() + breakableChunks_DL2.size(), {});
  // Each level-0 piece adds at most one group per template, so the child count is the most a stack
  // receives during the load.
  for (auto& stack : stacks) stack.reserve(groupsPerStack);
  // Must follow the sizing above, since PushStack refuses a number that has no stack. The call is
  // virtual, so a derived controller adds its own per-piece work here.
  SetProperties();
  _ExplosionSpheres.clear();
  // Room for eight although four are made: PopExplosionSphere makes another whenever the pool is
  // empty, and that one is pooled as well.
  _ExplosionSpheres.reserve(8);
  for (int i = 0; i < 4; ++i) CreateExplosionSphere();
  MakeEffectPool();
  // Last, when every group it reads exists.
  if (auto* structure = object().get_component<StructureBonds>()) structure->Prepare(*this);
  // The world makes its sound service on first use: at load, not at the first break.
  const bool sounds = playDL0BreakSound || playDL1BreakSound || playDL2BreakSound;
  // Break sounds count only when a level plays them and the list has entries; an explosion sound
  // is enough by itself.
  if ((sounds && !breakSounds.empty()) || explosionSound) world().service<engine::AudioService>();
}

void PhysicsController::OnFrame() {
  if (_liveEffects.empty()) return;
  const double now = world().time().game_time;
  for (size_t i = 0; i < _liveEffects.size();) {
    if (now < _liveEffects[i].returnTime) {
      ++i;
      continue;
    }
    // An effect destroyed while it was showing resolves to null here; its entry is dropped and
    // nothing goes back to the pool.
    if (engine::Object* effect = _liveEffects[i].effect.get()) {
      effect->set_active(false);
      _effects.push(*effect);
    }
    // The last entry fills the gap, so removal shifts nothing. The index stays put because the
    // entry moved in has not been tested yet this frame.
    _liveEffects[i] = _liveEffects.back();
    _liveEffects.pop_back();
  }
}

// Makes one group of each enabled template for every level-0 piece, so each piece can break
// without competing for groups. Four pieces with three DL1 and two DL2 templates give 20 groups,
// four in each stack. It adds to the stacks without clearing them; OnLoad empties them beforehand.
void PhysicsController::SetProperties() {
  engine::Object& self = object();
  for (engine::Object* child : self.children()) {
    auto* piece = child->get_component<PhysicsController_DL0>();
    if (!piece) {
      engine::log_line("PhysicsController on \"" + self.name() + "\": child \"" + child->name() +
                       "\" has no level-0 piece component; it is left out of the prop");
      continue;
    }
    piece->_PhysicsController(this);
    // This replaces the piece's mass outright, so anything that adds to the mass has to run after
    // it.
    if (overrideMass) {
      if (auto* body = child->get_component<engine::RigidBody>()) body->set_mass(objectMass);
    }
    if (DL1Enabled) MakeGroups(breakableChunks_DL1, 0, false);
    if (DL2Enabled) {
      // DL2 stacks start where the DL1 ones end: with three DL1 templates, breakableChunks_DL2[0]
      // goes to stack 3.
      MakeGroups(breakableChunks_DL2, static_cast<int>(breakableChunks_DL1.size()), true);
    }
  }
}

// Instantiates each template once at the prop's placement and files it under firstStack plus its
// index in the list. A slot that is empty or fails is skipped but keeps its number, so later
// templates still land in their own stacks.
void PhysicsController::MakeGroups(const std::vector<const engine::TemplateAsset*>& templates,
                                   int firstStack, bool levelTwo) {
  engine::Object& self = object();
  const engine::Vec3 position = self.position();
  const engine::Quat rotation = self.rotation();
  for (size_t k = 0; k < templates.size(); ++k) {
    const char* list = levelTwo ? "breakableChunks_DL2" : "breakableChunks_DL1";
    const std::string where =
        "PhysicsController on \"" + self.name() + "\": " + list + "[" + std::to_string(k) + "]";
    if (!templates[k]) {
      engine::log_line(where + " is empty");
      continue;
    }
    engine::Object* instance = world().instantiate(*templates[k], position, rotation);
    if (!instance) continue;  // the engine has reported the content fault
    // The DL2 list needs the DL2 master component itself; an instance that carries only the plain
    // master is rejected below.
    PhysicsController_Master* group = levelTwo
                                          ? instance->get_component<PhysicsController_DL2_Master>()
                                          : instance->get_component<PhysicsController_Master>();
    if (!group) {
      engine::log_line(where + " (" + templates[k]->path + ") is not a " +
                       (levelTwo ? "level-2 piece group" : "piece group"));
      instance->set_active(false);
      world().destroy(*instance);
      continue;
    }
    // Runs while the instance has not yet been put away; PushStack deactivates the group.
    BuildAhead(*instance);
    PushStack(*group, firstStack + static_cast<int>(k));
  }
}

// Prepares a group and files it. A number outside the stacks is logged and the group is left
// untouched, neither deactivated nor stored.
void PhysicsController::PushStack(PhysicsController_Master& x, int stackNumber) {
  if (stackNumber < 0 || stackNumber >= StackCount()) {
    engine::log_line("PhysicsController on \"" + object().name() + "\": no group stack " +
                     std::to_string(stackNumber));
    return;
  }
  // The group gets its controller before its chunks are set up, and both happen before it is
  // deactivated.
  x._PhysicsController(this);
  x.SetInitialChunkProperties();
  x.object().set_active(false);
  // The group carries its own stack number, so it can be traced to the template it was made from.
  x.StackTraceNumber(stackNumber);
  stacks[static_cast<size_t>(stackNumber)].push(x);
}

PhysicsController_Master* PhysicsController::PopStack(int stackNumber) {
  PhysicsController_Master* group = nullptr;
  if (stackNumber >= 0 && stackNumber < StackCount()) {
    group = stacks[static_cast<size_t>(stackNumber)].pop();
  }
  // A number out of range and a stack with nothing left both end here, so the caller has just one
  // null case to handle.
  if (!group) ReportEmptyStack(stackNumber);
  return group;
}

PhysicsController_Master* PhysicsController::PeekStack(int stackNumber) const {
  if (stackNumber < 0 || stackNumber >= StackCount()) return nullptr;
  return stacks[static_cast<size_t>(stackNumber)].top();
}

StructureBonds* PhysicsController::Structure() const {
  return _structure.get();
}

void PhysicsController::SetStructure(StructureBonds* structure) {
  _structure = structure;
}

int PhysicsController::GroupsInStack(int stackNumber) const {
  if (stackNumber < 0 || stackNumber >= StackCount()) return 0;
  return static_cast<int>(stacks[static_cast<size_t>(stackNumber)].size());
}

void PhysicsController::ReportEmptyStack(int stackNumber) {
  // One flag serves all stacks of the prop: after the first report, a different stack running out
  // is silent too.
  if (_emptyStackLogged) return;
  _emptyStackLogged = true;
  engine::log_line("PhysicsController on \"" + object().name() + "\": group stack " +
                   std::to_string(stackNumber) +
                   " has no group left; the piece that needed it stays whole");
}

// tagArray lists what may not break the prop: one matching tag is enough to refuse, and an empty
// list lets every object through.
bool PhysicsController::CanGameObjectDestroyBreakableObject(const engine::Object& go) const {
  for (const std::string& tag : tagArray) {
    if (go.compare_tag(tag)) return false;
  }
  return true;
}

// Adds one sphere to the pool, or none when the template cannot be loaded or built or lacks its
// controller component. Callers learn of a failure only from the pool staying empty.
void PhysicsController::CreateExplosionSphere() {
  std::string error;
  const engine::TemplateAsset* tmpl =
      world().assets().load_template(kExplosionSphereTemplate, &error);
  engine::Object* sphere = nullptr;
  if (tmpl) sphere = engine::content::build_template(world(), *tmpl, nullptr, error);
  if (!sphere) {
    // OnLoad calls this four times and PopExplosionSphere again whenever the pool is empty, so
    // without the flag one bad template would fill the log.
    if (!_sphereTemplateLogged) {
      _sphereTemplateLogged = true;
      engine::log_line("PhysicsController on \"" + object().name() +
                       "\": no explosion spheres: " + kExplosionSphereTemplate + ": " + error);
    }
    return;
  }
  // At the template's own placement, like any stored asset made without a place to go.
  world().enter_scene(*sphere);
  auto* controller = sphere->get_component<ExplosionSphereController>();
  if (!controller) {
    if (!_sphereTemplateLogged) {
      _sphereTemplateLogged = true;
      engine::log_line("PhysicsController on \"" + object().name() +
                       "\": " + kExplosionSphereTemplate + " has no ExplosionSphereController");
    }
    sphere->set_active(false);
    world().destroy(*sphere);
    return;
  }
  // The sphere is tied to this controller once, while it is being made; it is pooled only here, so
  // the link holds for each later use.
  controller->PhysicsController(this);
  sphere->set_tag("Explosive");
  BuildAhead(*sphere);
  sphere->set_active(false);
  _ExplosionSpheres.push(*sphere);
}

void PhysicsController::PopExplosionSphere(const engine::Vec3& position) {
  // More explosions at once than pooled spheres make the pool grow by one sphere, which is built
  // during play.
  if (_ExplosionSpheres.empty()) CreateExplosionSphere();
  engine::Object* sphere = _ExplosionSpheres.pop();
  // Null when the sphere could not be made: the explosion is then left out.
  if (!sphere) return;
  // Placed before it wakes, so that it enters the simulation where the explosion is and not
  // where it was put away, full-grown.
  sphere->set_local_scale(engine::Vec3(0.0f));
  sphere->set_position(position);
  sphere->set_active(true);
}

void PhysicsController::RestackExplosionSphere(engine::Object& sphere) {
  if (!sphere.active_self()) return;  // already back: one sphere must not be pooled twice
  sphere.set_active(false);
  _ExplosionSpheres.push(sphere);
}

void PhysicsController::MakeEffectPool() {
  _effects.clear();
  _liveEffects.clear();
  const bool used = playDL0ParticleSystem || playDL1ParticleSystem || playDL2ParticleSystem;
  if (!breakParticleSystem || !used) return;
  // A zero or negative lifetime counts as zero, which keeps the count below at one or more.
  const double lifetime = particleSystemLifetime > 0.0f ? particleSystemLifetime : 0.0;
  // Effects start at least 0.5 seconds apart, so a lifetime of 1.0 spans two spacings and gives 2
  // + 1 = 3 effects, and 1.2 rounds up to 3 + 1 = 4. The extra one covers an effect that starts
  // just as the oldest falls due.
  const size_t count = static_cast<size_t>(std::ceil(lifetime / kParticleSystemSpacing)) + 1;
  _effects.reserve(count);
  _liveEffects.reserve(count);
  engine::Object& self = object();
  for (size_t i = 0; i < count; ++i) {
    engine::Object* effect =
        world().instantiate(*breakParticleSystem, self.position(), self.rotation());
    // The same template would fail again, so the loop stops and keeps what is already pooled.
    if (!effect) return;
    BuildAhead(*effect);
    effect->set_active(false);
    _effects.push(*effect);
  }
}

void PhysicsController::ShowBreakEffect(const engine::Vec3& position,
                                        const engine::Quat& rotation) {
  if (!breakParticleSystem) return;
  engine::Object* effect = _effects.pop();
  if (!effect) {
    // Only reached when effects outlive the spacing the pool was sized for (a lifetime raised
    // after load): grow rather than drop the effect.
    effect = world().instantiate(*breakParticleSystem, position, rotation);
    if (!effect) return;
  }
  // Placement comes before activation, so a reused effect does not wake where it last played.
  effect->set_position(position);
  effect->set_rotation(rotation);
  effect->set_active(true);
  // The lifetime is read at each showing, so a changed value applies from the next effect on.
  // Shown at 12.0 with a lifetime of 1.0, the effect goes back on the first frame at or after
  // 13.0. An effect made above joins the pool the same way.
  _liveEffects.push_back({effect, world().time().game_time + particleSystemLifetime});
}

}  // namespace destruction
