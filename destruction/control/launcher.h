#pragma once

#include "destruction/control/pool.h"
#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/registry.h"
#include "engine/physics/rigid_body.h"

namespace destruction {

// Fires pooled projectiles at the props, two at a time from two muzzles: plain ones on "Fire1"
// and, when it has them, explosive ones on "Fire2". Every projectile is made when the launcher
// starts and comes back to its pool.
class Launcher : public engine::Component {
 public:
  // Shots, of either kind, are at least this far apart.
  static constexpr double kLaunchDelay = 0.5;

  static void describe(engine::TypeBuilder<Launcher>& t);

  const engine::TemplateAsset* projectile = nullptr;
  const engine::TemplateAsset* explosiveProjectile = nullptr;
  float launchspeed = 50.0f;
  bool useExplodingProjectiles = false;

 private:
  double _LaunchDelayTime = 0.0;

 public:
  int stackSize = 60;
  engine::Handle<engine::Object> launchHole1;
  engine::Handle<engine::Object> launchHole2;

 private:
  Pool<engine::RigidBody> _Projectiles;
  Pool<engine::RigidBody> _ExplosiveProjectiles;
  engine::Handle<engine::Object> _myTransform;

 protected:
  void OnBegin() override;
  void OnFrame() override;

 public:
  void PushProjectile(engine::RigidBody& x);
  void PushExplosiveProjectile(engine::RigidBody& x);
  engine::RigidBody* PopProjectile() { return _Projectiles.pop(); }
  engine::RigidBody* PopExplosiveProjectile() { return _ExplosiveProjectiles.pop(); }

  int ProjectilesInPool() const { return static_cast<int>(_Projectiles.size()); }
  int ExplosiveProjectilesInPool() const { return static_cast<int>(_ExplosiveProjectiles.size()); }

 private:
  void Fill(Pool<engine::RigidBody>& pool, const engine::TemplateAsset* tmpl, const char* field);
  // Fires a pair from `pool`; a pool down to one projectile fires that one alone.
  void FirePair(Pool<engine::RigidBody>& pool);
  void Launch(engine::RigidBody& body, const engine::Object* muzzle);
};

}  // namespace destruction
