#pragma once

#include "destruction/control/brix_physics.h"

namespace destruction {

class PhysicsController_Child;

// The parent object of the pieces of one destruction level into which one piece breaks. Kept
// deactivated in its prop's group stack until a piece hands over to it; it then enables its
// pieces with equal shares of its mass, its motion and the values it was handed, and removes
// itself, leaving the pieces free in the scene.
class PhysicsController_Master : public Brix_Physics {
 public:
  static void describe(engine::TypeBuilder<PhysicsController_Master>& t);

  bool instantiateSmallCollider = false;
  bool playerCanBreak = false;

 protected:
  void OnBegin() override;

 public:
  virtual void EnableChildren();
  virtual void SetChildVariables(PhysicsController_Child& piece, int index);

 private:
  void InstantiateSmallCollider(engine::Object& child);
};

class PhysicsController_DL1_Master : public PhysicsController_Master {
 public:
  void EnableChildren() override;
};

class PhysicsController_DL2_Master : public PhysicsController_Master {
 public:
  void EnableChildren() override;
};

}  // namespace destruction
