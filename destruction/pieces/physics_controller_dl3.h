#pragma once

#include "destruction/pieces/physics_controller_child.h"

namespace destruction {

// Debris (destruction level 3): it never breaks, and goes when its time runs out or as soon
// as the governor asks for any removal.
class PhysicsController_DL3 : public PhysicsController_Child {
 protected:
  void OnBegin() override;
  void OnFrame() override;
};

}  // namespace destruction
