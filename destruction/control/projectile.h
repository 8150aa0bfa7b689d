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

// A shot that makes a breakable piece it hits explode, and is back in its pool at once.
class projectile_Explosive : public Projectile {
 protected:
  void OnContact(const engine::Contact& contact) override;
  void Restack() override;
};

}  // namespace destruction
