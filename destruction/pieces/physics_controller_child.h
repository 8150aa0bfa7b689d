#pragma once

#include "destruction/control/brix_physics.h"
#include "engine/physics/collider.h"

namespace destruction {

class PhysicsController_Master;

// The base of every breakable piece, whatever its destruction level: when a contact, the
// player or a caller breaks it, how it hands its place, motion and mass to the group of the
// next level, its break effect and sound, its materials, the regrowth of a shrunk collider and
// its removal. The level classes decide what breaking produces.
class PhysicsController_Child : public Brix_Physics {
 public:
  enum colliderType : int { box = 0, sphere = 1, mesh = 2, notSupported = 3, nullCollider = 4 };

  static void describe(engine::TypeBuilder<PhysicsController_Child>& t);

  bool positionFrozen = false;
  bool preventBreaking = false;
  bool _FlipMaterials = false;
  bool playerCanBreak = false;
  float _passDownMass = 0.0f;
  bool _breaker = false;
  int breakStrength = 0;
  bool scaleCol = false;
  engine::Handle<PhysicsController_Master> _DLMaster;
  bool _CanExplode = true;
  colliderType colType = nullCollider;
  engine::Handle<engine::BoxCollider> boxCol;
  engine::Handle<engine::SphereCollider> sphereCol;

 private:
  // The collider's own full size, remembered by the group that shrinks it: growth ends there.
  bool _hasGrowthTarget = false;
  bool _scaleFaultLogged = false;

 protected:
  // Where the piece stood and how it moved when it began to break. The hand-over, the effects
  // and the cargo read this copy: a level-0 piece is deactivated by its first hand-over, and a
  // body out of the simulation reports no motion.
  struct BreakState {
    engine::Vec3 position{0.0f};
    engine::Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    engine::Vec3 localScale{1.0f};
    engine::Vec3 velocity{0.0f};
    engine::Vec3 angularVelocity{0.0f};
    float mass = 0.0f;
  };
  BreakState _breakState;

  // --- lifecycle ---------------------------------------------------------------------------
  void OnBegin() override;
  void SetMaterials() override;
  virtual void OnFrame() override;

  // --- operations --------------------------------------------------------------------------
 public:
  virtual void breakObject(bool b);
  virtual void breakObject(bool b, const engine::Vec3& force);
  virtual void breakObject(bool b, const engine::Vec3& force, const engine::Vec3& rotation);

 protected:
  virtual void OnContact(const engine::Contact& collision) override;
  virtual void OnVolumeEntered(engine::Collider& collider) override;
  virtual void SpawnChild();

 public:
  void explodeObject();
  void ScaleCollider();
  void PlayParticleSystem();
  void PlayBreakingSound();

  // Called by the group that shrinks this piece's collider, with the size before the shrink.
  void RememberGrowthTarget(const engine::Vec3& fullSize);
  bool HasGrowthTarget() const { return _hasGrowthTarget; }

 protected:
  void CaptureBreakState();
  // Hands the piece's place, motion, mass and pass-down values to `group`, lets the group
  // enable its pieces and ends this piece.
  void HandOver(PhysicsController_Master& group);

 private:
  void BreakObjectHelper();
  void FindColliderType();
};

}  // namespace destruction
