#pragma once

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/registry.h"

namespace destruction {

class PhysicsController_Child;

// A trigger volume that breaks one chosen piece, in one of four ways, the first time the
// player's character walks into it.
class BreakTrigger : public engine::Component {
 public:
  enum BreakType : int { breakStandard = 0, breakForce = 1, breakRotation = 2, explode = 3 };

  static void describe(engine::TypeBuilder<BreakTrigger>& t);

  engine::Handle<PhysicsController_Child> breakTarget;
  BreakType breaktype = breakStandard;

 private:
  bool _CanTrigger = true;

 protected:
  void OnVolumeEntered(engine::Collider& other) override;

 public:
  bool CanTrigger() const { return _CanTrigger; }
};

}  // namespace destruction
