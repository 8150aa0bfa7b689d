#pragma once

#include <cstdint>

#include "destruction/control/physics_controller.h"

namespace destruction {

// The controller of a prop that holds something inside (a barrel, an egg): at load every
// level-0 piece gets its cargo, its own or one drawn from the controller's cargo kinds, and
// carries the cargo's mass until it breaks and lets the cargo go.
class PhysicsController_Cargo : public PhysicsController {
 public:
  void OnLoad() override;

 protected:
  void SetProperties() override;
  void StackCargo(engine::Object& child, int randomSeed);
  // The seed of this prop's cargo draw: the run's seed and the prop (its name and place).
  uint64_t PropSeed() const;

 public:
  void PushCargo(engine::Object& x, int stackNumber);
  // The cargo waiting in the stack, activated; null (with a log line) when there is none.
  engine::Object* PopCargo(int stackNumber);

  int CargoInStack(int stackNumber) const;
};

}  // namespace destruction
