#pragma once

#include "destruction/pieces/physics_controller_child.h"

namespace destruction {

// A large piece (destruction level 1): it breaks into one level-2 group, taken from the stack
// that belongs to its own level-1 template.
class PhysicsController_DL1 : public PhysicsController_Child {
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
