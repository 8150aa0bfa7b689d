/*
 * Fires projectiles in pairs from pools filled at the start, so that no shot has to be
 * instantiated during play. Fill builds and stores inactive projectiles, OnFrame reads the
 * buttons, and FirePair takes up to two from a pool and passes them to Launch. The push methods
 * switch a spent projectile off and make it available again. Both kinds share one launch delay.
 */
#include "destruction/control/launcher.h"

#include "destruction/control/build_ahead.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace destruction {

void Launcher::describe(engine::TypeBuilder<Launcher>& t) {
  t.field("projectile", &Launcher::projectile)
      .field("explosiveProjectile", &Launcher::explosiveProjectile)
      .field("launchspeed", &Launcher::launchspeed)
      .field("useExplodingProjectiles", &Launcher::useExplodingProjectiles)
      .field("_LaunchDelayTime", &Launcher::_LaunchDelayTime)
      .field("stackSize", &Launcher::stackSize)
      .field("launchHole1", &Launcher::launchHole1)
      .field("launchHole2", &Launcher::launchHole2)
      .field("_myTransform", &Launcher::_myTransform);
}

void Launcher::OnBegin() {
  _myTransform = &object();
  _Projectiles.clear();
  _ExplosiveProjectiles.clear();
  // A negative stackSize counts as 0; cast directly to size_t it would ask for an enormous
  // reservation.
  const size_t count = stackSize > 0 ? static_cast<size_t>(stackSize) : 0;
  _Projectiles.reserve(count);
  if (useExplodingProjectiles) _ExplosiveProjectiles.reserve(count);
  Fill(_Projectiles, projectile, "projectile");
  if (useExplodingProjectiles) {
    Fill(_ExplosiveProjectiles, explosiveProjectile, "explosiveProjectile");
  }
}

// Any failure ends the filling, since the same template would fail again on the next round.
// Projectiles stored before that stay usable, and an empty pool simply makes OnFrame ignore its
// button.
void Launcher::Fill(Pool<engine::RigidBody>& pool, const engine::TemplateAsset* tmpl,
                    const char* field) {
  if (!tmpl) {
    engine::log_line("Launcher on \"" + object().name() + "\": " + field + " is not set");
    return;
  }
  const engine::Vec3 position = object().position();
  const engine::Quat rotation = object().rotation();
  for (int i = 0; i < stackSize; ++i) {
    engine::Object* shot = world().instantiate(*tmpl, position, rotation);
    if (!shot) return;  // the engine has reported the content fault
    auto* body = shot->get_component<engine::RigidBody>();
    if (!body) {
      engine::log_line("Launcher on \"" + object().name() + "\": " + field + " (" + tmpl->path +
                       ") has no rigid body");
      shot->set_active(false);
      world().destroy(*shot);
      return;
    }
    // Has to come before the switch-off below, because BuildAhead needs an active root.
    BuildAhead(*shot);
    shot->set_active(false);
    pool.push(*body);  // made inactive above: the launcher's own Push would refuse it
  }
}

void Launcher::OnFrame() {
  engine::World& w = world();
  if (!_Projectiles.empty() && w.time().game_time > _LaunchDelayTime &&
      w.input().button_down("Fire1")) {
    FirePair(_Projectiles);
  }
  // Reads the delay again after the first pair may have moved it, so pressing both buttons in one
  // frame does not get around it.
  if (useExplodingProjectiles && !_ExplosiveProjectiles.empty() &&
      w.time().game_time > _LaunchDelayTime && w.input().button_down("Fire2")) {
    FirePair(_ExplosiveProjectiles);
  }
}

// With one projectile left, a single shot leaves from the first hole and the delay still starts.
void Launcher::FirePair(Pool<engine::RigidBody>& pool) {
  if (engine::RigidBody* first = pool.pop()) Launch(*first, launchHole1.get());
  if (engine::RigidBody* second = pool.pop()) Launch(*second, launchHole2.get());
  _LaunchDelayTime = world().time().game_time + kLaunchDelay;
}

void Launcher::Launch(engine::RigidBody& body, const engine::Object* muzzle) {
  // An unset muzzle falls back to the launcher's own placement.
  const engine::Object& from = muzzle ? *muzzle : object();
  engine::Object& shot = body.object();
  // The shot is placed before it is activated, so it does not appear for a moment where it was
  // last switched off.
  shot.set_position(from.position());
  shot.set_rotation(from.rotation());
  shot.set_active(true);
  // Both shots of a pair fly parallel, along the launcher's own forward direction, whichever
  // way the muzzles face.
  body.set_velocity(object().forward() * launchspeed);
}

void Launcher::PushProjectile(engine::RigidBody& x) {
  // A projectile already back (two contacts in one step both sent it home) is not pooled twice.
  if (!x.object().active_self()) return;
  x.object().set_active(false);
  _Projectiles.push(x);
}

// The active flag doubles as the mark for being out of the pool, so it must be tested before it is
// cleared. Return each projectile through the method of its own kind, or it ends up in the other
// pool.
void Launcher::PushExplosiveProjectile(engine::RigidBody& x) {
  if (!x.object().active_self()) return;
  x.object().set_active(false);
  _ExplosiveProjectiles.push(x);
}

}  // namespace destruction
