/*
 * Breaks or explodes one target piece when an object tagged Player enters the volume. The break
 * type picks the force and torque handed to the target, and the flag is cleared once a break has
 * been issued.
 */
#include "destruction/control/break_trigger.h"

#include "destruction/pieces/physics_controller_child.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"

namespace destruction {

void BreakTrigger::describe(engine::TypeBuilder<BreakTrigger>& t) {
  t.field("breakTarget", &BreakTrigger::breakTarget)
      .enum_field("breaktype", &BreakTrigger::breaktype,
                  {{"breakStandard", breakStandard},
                   {"breakForce", breakForce},
                   {"breakRotation", breakRotation},
                   {"explode", explode}})
      .field("_CanTrigger", &BreakTrigger::_CanTrigger);
}

void BreakTrigger::OnVolumeEntered(engine::Collider& other) {
  if (!other.object().compare_tag("Player")) return;
  engine::log_line("triggered by player");
  PhysicsController_Child* target = breakTarget.get();
  // A missing or inactive target returns before the flag is cleared, so a later entry can still
  // fire the trigger.
  if (!target || !_CanTrigger || !target->object().active_in_scene()) return;
  switch (breaktype) {
    case breakStandard:
      target->breakObject(true);
      break;
    case breakForce:
      target->breakObject(true, engine::Vec3(10.0f, 0.0f, 0.0f));
      break;
    case breakRotation:
      target->breakObject(true, engine::Vec3(0.0f), engine::Vec3(0.0f, 100.0f, 0.0f));
      break;
    // Takes explode and also any stored number outside the enum.
    default:
      target->explodeObject();
      break;
  }
  _CanTrigger = false;
}

}  // namespace destruction
