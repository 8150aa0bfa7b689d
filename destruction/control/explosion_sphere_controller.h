#pragma once

#include "destruction/control/brix_main.h"

namespace destruction {

class PhysicsController;

// A pooled sphere that a piece places where it explodes: it grows from nothing toward its
// prop's explosion scale, pushing whatever lies around it, and goes back to the prop's pool a
// fixed time after it was placed.
class ExplosionSphereController : public Brix_Main {
 public:
  static void describe(engine::TypeBuilder<ExplosionSphereController>& t);

 private:
  engine::Handle<destruction::PhysicsController> _PhysicsController;
  static constexpr double RESTACKBUFFER = 1.0;
  double restackTime = 0.0;

 protected:
  // Every activation starts a new stay out of the pool.
  void OnEnable() override;
  void OnPhysicsStep() override;
  void OnFrame() override;

  void RestackSphere();

 public:
  destruction::PhysicsController* PhysicsController() const { return _PhysicsController.get(); }
  void PhysicsController(destruction::PhysicsController* controller) {
    _PhysicsController = controller;
  }
  double RestackTime() const { return restackTime; }
};

class ExplosionSphereController_Extended : public ExplosionSphereController {};

}  // namespace destruction
