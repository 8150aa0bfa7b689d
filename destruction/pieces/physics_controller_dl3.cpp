/*
 * Starts debris with the level-3 collider shrink setting and marks it for removal whenever the
 * governor's state is anything but noRemoval.
 */
#include "destruction/pieces/physics_controller_dl3.h"

#include "destruction/control/fps_controller_singleton.h"

namespace destruction {

void PhysicsController_DL3::OnBegin() {
  PhysicsController_Child::OnBegin();
  scaleCol = shrinkDL3Collider;
}

void PhysicsController_DL3::OnFrame() {
  PhysicsController_Child::OnFrame();
  removeMe =
      FPSController_Singleton::Instance(world()).removalState != FPSController_Singleton::noRemoval;
}

}  // namespace destruction
