#pragma once

#include "destruction/pieces/physics_controller_child.h"

namespace destruction {

// A smaller piece (destruction level 2): it carries its debris inside it, deactivated, and
// frees it when it breaks.
class PhysicsController_DL2 : public PhysicsController_Child {
 protected:
  void OnBegin() override;
  void OnFrame() override;

 public:
  void breakObject(bool b) override;
  void breakObject(bool b, const engine::Vec3& force) override;
  void breakObject(bool b, const engine::Vec3& force, const engine::Vec3& rotation) override;

 protected:
  void SpawnChild() override;

 private:
  bool ForcedBreakAllowed() const;
};

}  // namespace destruction
