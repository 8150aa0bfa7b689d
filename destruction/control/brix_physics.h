#pragma once

#include "destruction/control/brix_main.h"
#include "engine/core/assets.h"
#include "engine/core/math.h"

namespace destruction {

class PhysicsController;

// What every breakable piece, piece group and object controller carries: the chunk properties
// of the prop (which levels exist, how hard each is to reach, collider shrinking, lifetimes,
// materials, pass-down of breakage and the break-through level), its own level, its removal
// timing, the group stack it came from and the contact force handed down to it.
class Brix_Physics : public Brix_Main {
 public:
  static void describe(engine::TypeBuilder<Brix_Physics>& t);

  bool DL1Enabled = false;
  bool DL2Enabled = false;
  bool DL3Enabled = false;
  int DL1BreakStrength = 150;
  int DL2BreakStrength = 250;
  int DL3BreakStrength = 500;
  bool shrinkDL1Collider = false;
  bool shrinkDL2Collider = false;
  bool shrinkDL3Collider = false;
  float shrinkColliderSize = 0.8f;
  float scaleTime = 0.125f;
  float chunkLifetime = 20.0f;
  const engine::Material* outsideMaterial = nullptr;
  const engine::Material* insideMaterial = nullptr;
  bool passDownBreakage = false;
  int breakThoughLevel = 1;
  engine::Handle<PhysicsController> _physicsController;

 protected:
  int level = 0;
  engine::Vec3 _finalScale{1.0f, 1.0f, 1.0f};
  bool _deleteable = false;
  double removalTime = 0.0;
  bool canBreak = false;
  bool removeMe = false;

 private:
  int _stackTraceNumber = 0;

 protected:
  float _PassDownContactForce = 0.0f;

  // --- lifecycle ---------------------------------------------------------------------------
 public:
  // Caches the placement and rigid body as soon as the object is loaded.
  void OnLoad() override;

 protected:
  virtual void SetMaterials();

  // --- operations --------------------------------------------------------------------------
 public:
  virtual void SetChunkProperties();
  virtual void SetRemovalTime();
  // Frees the children where they are and destroys the object.
  virtual void BreakAndDestroy();

 protected:
  virtual void CheckForRemoval();

 public:
  // The mass share of one child: the body's mass over the number of children (1 without any).
  virtual float GetChunkMass();

  void SetInitialChunkProperties();
  float GetImpactForce(const engine::Contact& col) const;

  int StackTraceNumber() const { return _stackTraceNumber; }
  void StackTraceNumber(int number) { _stackTraceNumber = number; }
  PhysicsController* _PhysicsController() const;
  void _PhysicsController(PhysicsController* controller);
  float PassDownContactForce() const { return _PassDownContactForce; }
  void PassDownContactForce(float force) { _PassDownContactForce = force; }

  int Level() const { return level; }
  bool CanBreak() const { return canBreak; }
  bool RemoveMe() const { return removeMe; }
  bool Deleteable() const { return _deleteable; }
  double RemovalTime() const { return removalTime; }
  const engine::Vec3& FinalScale() const { return _finalScale; }
  void FinalScale(const engine::Vec3& scale) { _finalScale = scale; }
};

}  // namespace destruction
