#pragma once

#include "destruction/control/physics_controller_cargo.h"
#include "destruction/pieces/physics_controller_dl0_cargo.h"
#include "destruction/pieces/physics_controller_dl1.h"
#include "destruction/pieces/physics_controller_dl2.h"
#include "destruction/pieces/physics_controller_dl3.h"
#include "destruction/pieces/physics_controller_master.h"

namespace destruction {

// Three ready-made families of props. Each role has a class of its own so that a family's
// templates carry components of their own kind; none changes a behaviour. The level-0 and
// level-1 pieces override BreakAndDestroy as the place where a family could end its pieces in a
// way of its own.

class Barrel_Controller : public PhysicsController_Cargo {};
class Barrel_DL0 : public PhysicsController_DL0_Cargo {
 public:
  void BreakAndDestroy() override { PhysicsController_DL0_Cargo::BreakAndDestroy(); }
};
class Barrel_DL1 : public PhysicsController_DL1 {
 public:
  void BreakAndDestroy() override { PhysicsController_DL1::BreakAndDestroy(); }
};
class Barrel_DL1_Master : public PhysicsController_DL1_Master {};
class Barrel_DL2 : public PhysicsController_DL2 {};
class Barrel_DL2_Master : public PhysicsController_DL2_Master {};
class Barrel_DL3 : public PhysicsController_DL3 {};

class Cube01_Controller : public PhysicsController {};
class Cube01_DL0 : public PhysicsController_DL0 {
 public:
  void BreakAndDestroy() override { PhysicsController_DL0::BreakAndDestroy(); }
};
class Cube01_DL1 : public PhysicsController_DL1 {
 public:
  void BreakAndDestroy() override { PhysicsController_DL1::BreakAndDestroy(); }
};
class Cube01_DL1_Master : public PhysicsController_DL1_Master {};

class Egg_Controller : public PhysicsController_Cargo {};
class Egg_DL0 : public PhysicsController_DL0_Cargo {
 public:
  void BreakAndDestroy() override { PhysicsController_DL0_Cargo::BreakAndDestroy(); }
};
class Egg_DL1 : public PhysicsController_DL1 {
 public:
  void BreakAndDestroy() override { PhysicsController_DL1::BreakAndDestroy(); }
};
class Egg_DL1_Master : public PhysicsController_DL1_Master {};
class Egg_DL2 : public PhysicsController_DL2 {};
class Egg_DL2_Master : public PhysicsController_DL2_Master {};
class Egg_DL3 : public PhysicsController_DL3 {};

}  // namespace destruction
