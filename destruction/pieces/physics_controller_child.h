#pragma once

#include "destruction/control/brix_physics.h"
#include "destruction/control/structure_bonds.h"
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

  // How a loose piece comes to rest, given to its rigid body when the piece loads (a template
  // may set its own). Chosen by destruction_bench on pieces that tile: the time from the last
  // break until every piece sleeps, 5, 20 and 40 barrels, seeds 1 to 8 (the cargo drawn, and
  // so the heaps, differ). With Bullet's two seconds below the thresholds no heap of 20
  // barrels slept within 10 s: pieces kept tumbling off the heaps. Angular drag 6 or 10, a
  // settling drag for the first 2 or 3 s, friction 0.8 or 1, and thresholds of 0.5 m/s or
  // 1 rad/s did not help (8 to 9 s, or never). Rolling friction did: 0.1, 0.15, 0.2, 0.3 and
  // 0.5 slept 20 barrels in a median of 2.7, 2.5, 2.9, 2.6 and 2.5 s and 40 barrels in 3.4,
  // 2.8, 2.8, 3.2 and 3.2 s, with a sleeping time of 0.3 s.
  // What is left is the heap's island: every piece touches a neighbour, so the barrels' heaps
  // are one island, which sleeps only once all of its pieces have been slow for the sleeping
  // time at the same moment; now and then a piece slips off somewhere (above 1 m/s again well
  // after 2 s), and each slip starts the wait again. The shorter the time, the sooner a quiet
  // spell comes. The time was kept above the 0.2 s that a piece thrown up at the speed
  // threshold spends below it, so that none froze in the air, yet heaps still fell asleep with
  // a piece or two touching nothing; a body in flight no longer sleeps at all
  // (engine/physics/islands.h), and with that rule: 0.3, 0.2, 0.15 and 0.1 s slept 20 barrels
  // in at worst 4.8, 3.7, 3.1 and 2.6 s (median 3.1, 2.9, 2.7, 2.1) and 5 barrels in 3.2,
  // 2.5, 2.6 and 2.4 s. At 0.1 s, lower thresholds (0.6 m/s, 1.2 rad/s) were slower (40
  // barrels: median 4.0 s, at worst 5.3 s), angular drag 4 and 0.08 s no better. With these
  // values, the cargo given the same: 5 barrels in 1.8 to 2.5 s (median 2.2), 20 in 1.8 to
  // 2.6 s (2.4), 40 in 2.0 to 2.8 s (2.4).
  float settleDrag = 0.0f;            // per second
  float settleAngularDrag = 3.0f;     // per second
  float sleepVelocity = 1.0f;         // metres per second
  float sleepAngularVelocity = 2.0f;  // radians per second
  float sleepTime = 0.1f;             // seconds
  float rollingFriction = 0.15f;      // metres

 private:
  // The collider's own full size, remembered by the group that shrinks it: growth ends there.
  bool _hasGrowthTarget = false;
  bool _scaleFaultLogged = false;
  // What the hits too weak to break the piece have added up to (accumulateDamage), as it stood
  // at _damageTime.
  float _damage = 0.0f;
  double _damageTime = 0.0;
  // The structure the piece stands in or falls with (StructureBonds), and its number there.
  engine::Handle<StructureBonds> _structure;
  int _structurePiece = -1;
  bool _bonded = false;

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
  // The hit that broke the piece, for a structure that breaks where it was hit.
  StructureHit _hit;

  // --- lifecycle ---------------------------------------------------------------------------
 public:
  void OnLoad() override;

 protected:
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
  // An explosion set off at `point` on the piece (where a shot struck it). A piece of a
  // structure, and the whole of one, explode there; any other piece explodes at its centre.
  void explodeObjectAt(const engine::Vec3& point);
  void ScaleCollider();
  void PlayParticleSystem();
  void PlayBreakingSound();

  // Called by the group that shrinks this piece's collider, with the size before the shrink.
  void RememberGrowthTarget(const engine::Vec3& fullSize);
  bool HasGrowthTarget() const { return _hasGrowthTarget; }

  // A structure takes the piece in where it stands: its hits go to the bonds, and it waits to be
  // set free with no removal armed and nothing handed down.
  void JoinStructure(StructureBonds& structure, int index);
  // Set free: a loose piece of its level from now on, removed `lifetime` seconds later.
  void LeaveStructure(bool passDown, float passDownForce, float lifetime);
  bool Bonded() const { return _bonded; }
  // What the hits too weak to break the piece add up to now, after their decay.
  float Damage() const;

 protected:
  void CaptureBreakState();
  // Hands the piece's place, motion, mass and pass-down values to `group`, lets the group
  // enable its pieces and ends this piece.
  void HandOver(PhysicsController_Master& group);

 private:
  void BreakObjectHelper();
  void FindColliderType();
  // Adds a contact's force to the damage; the damage afterwards.
  float AddDamage(float force);
  // Whether an explosion here takes place at the point that was struck.
  bool ExplodesWhereStruck() const;
};

}  // namespace destruction
