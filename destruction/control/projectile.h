#pragma once

#include "destruction/control/brix_main.h"

namespace destruction {

class Launcher;

// A pooled shot of a launcher: it goes back to its launcher's pool a fixed time after it was
// fired.
class Projectile : public Brix_Main {
 public:
  static void describe(engine::TypeBuilder<Projectile>& t);

  float lifetime = 10.0f;

 private:
  double temptime = 0.0;

 protected:
  engine::Handle<destruction::Launcher> launcher;

  // Every firing starts a new flight.
  void OnEnable() override;
  void OnFrame() override;

  virtual void Restack();

  engine::RigidBody* OwnBody();

 public:
  double ReturnTime() const { return temptime; }
};

class PhysicsController_Child;

// A shot that makes a breakable piece it hits explode, and is back in its pool at once.
class projectile_Explosive : public Projectile {
 public:
  // The shot has struck `piece` at `point`: the piece explodes there and the shot goes back.
  // Called from the shot's own contact, or from the piece's when the piece goes first and would
  // be gone before the shot hears of it (the whole of a structure).
  void Strike(PhysicsController_Child& piece, const engine::Vec3& point);

 protected:
  void OnContact(const engine::Contact& contact) override;
  void Restack() override;
};

}  // namespace destruction
