#pragma once

#include <string>
#include <vector>

#include "destruction/control/brix_physics.h"
#include "destruction/control/pool.h"

namespace destruction {

class PhysicsController_Master;
class StructureBonds;

// Sits on the root object of a destructible prop, whose direct children are its level-0
// pieces. At load it settles which levels exist, hands itself to every level-0 piece,
// pre-makes every piece group the prop can ever need and files it, deactivated, in a group
// stack, and pools explosion spheres and break effects. From then on a break only takes
// objects that already exist.
class PhysicsController : public Brix_Physics {
 public:
  // The stored sphere template every prop pools from.
  static constexpr const char* kExplosionSphereTemplate =
      "templates/destruction/ExplosionSphere.json";
  // A prop shows at most one break effect in this many seconds.
  static constexpr double kParticleSystemSpacing = 0.5;

  static void describe(engine::TypeBuilder<PhysicsController>& t);

  float objectMass = 250.0f;
  bool overrideMass = false;
  bool overrideMaterials = false;
  bool playDL0ParticleSystem = false;
  bool playDL1ParticleSystem = false;
  bool playDL2ParticleSystem = false;
  bool playDL0BreakSound = false;
  bool playDL1BreakSound = false;
  bool playDL2BreakSound = false;
  const engine::PhysicsMaterial* physicsMat = nullptr;
  const engine::TemplateAsset* breakParticleSystem = nullptr;
  float particleSystemLifetime = 1.0f;

 private:
  double _ParticleSystemDelayTime = 0.0;

 public:
  std::vector<const engine::TemplateAsset*> breakableChunks_DL1;
  std::vector<const engine::TemplateAsset*> breakableChunks_DL2;

 private:
  std::vector<Pool<PhysicsController_Master>> stacks;

 public:
  std::vector<const engine::Sound*> breakSounds;
  float audioVolume = 1.0f;
  std::vector<const engine::TemplateAsset*> cargoObjects;

 protected:
  std::vector<Pool<engine::Object>> cargoStack;
  engine::Handle<engine::Object> _tempCargo;

 private:
  Pool<engine::Object> _ExplosionSpheres;

 protected:
  engine::Vec3 _finalExplosionScale{5.0f, 5.0f, 5.0f};

 public:
  float explosionStrength = 0.05f;
  const engine::Sound* explosionSound = nullptr;
  std::vector<std::string> tagArray;
  // Hits too weak to break a piece leave their force behind, and a piece breaks once what its
  // hits add up to reaches its break strength. What a piece has taken heals by `damageDecay`
  // a second, so hits far enough apart never add up.
  bool accumulateDamage = false;
  float damageDecay = 0.0f;

 private:
  // Break effects are pooled too: at most one appears per kParticleSystemSpacing, so the pool
  // made at load covers every effect that can be alive at once.
  struct LiveEffect {
    engine::Handle<engine::Object> effect;
    double returnTime = 0.0;
  };
  Pool<engine::Object> _effects;
  std::vector<LiveEffect> _liveEffects;
  engine::Handle<StructureBonds> _structure;
  bool _emptyStackLogged = false;
  bool _sphereTemplateLogged = false;

  // --- lifecycle ---------------------------------------------------------------------------
 public:
  void OnLoad() override;

 protected:
  // Takes back the break effects whose time is up.
  void OnFrame() override;

  // --- operations --------------------------------------------------------------------------
  virtual void SetProperties();

 public:
  void PushStack(PhysicsController_Master& x, int stackNumber);
  // The group on top of the stack, still deactivated; null (reported once per prop) when the
  // stack is empty or does not exist.
  PhysicsController_Master* PopStack(int stackNumber);
  // The group PopStack would hand out next, left on its stack.
  PhysicsController_Master* PeekStack(int stackNumber) const;
  bool CanGameObjectDestroyBreakableObject(const engine::Object& go) const;
  void PopExplosionSphere(const engine::Vec3& position);
  void RestackExplosionSphere(engine::Object& sphere);
  // Shows one pooled break effect at a placement (the spacing is the caller's business).
  void ShowBreakEffect(const engine::Vec3& position, const engine::Quat& rotation);
  // Says once per prop that a piece found its group stack empty and stays whole.
  void ReportEmptyStack(int stackNumber);

  double ParticleSystemDelayTime() const { return _ParticleSystemDelayTime; }
  void ParticleSystemDelayTime(double time) { _ParticleSystemDelayTime = time; }
  const engine::Vec3& FinalExplosionScale() const { return _finalExplosionScale; }
  void FinalExplosionScale(const engine::Vec3& scale) { _finalExplosionScale = scale; }

  // The structure the prop is, when it is one (StructureBonds, ready at the end of the load).
  StructureBonds* Structure() const;
  void SetStructure(StructureBonds* structure);

  int StackCount() const { return static_cast<int>(stacks.size()); }
  int GroupsInStack(int stackNumber) const;
  int ExplosionSpheresInPool() const { return static_cast<int>(_ExplosionSpheres.size()); }
  int EffectsInPool() const { return static_cast<int>(_effects.size()); }

 private:
  void CreateExplosionSphere();
  void MakeGroups(const std::vector<const engine::TemplateAsset*>& templates, int firstStack,
                  bool levelTwo);
  void MakeEffectPool();
  void SetParticleSystemDelayTime(float time) { _ParticleSystemDelayTime = time; }
};

}  // namespace destruction
