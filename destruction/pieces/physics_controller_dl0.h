#pragma once

#include "destruction/pieces/physics_controller_child.h"

namespace destruction {

// The whole object (destruction level 0), standing in the scene under its controller. It
// breaks into every level-1 group of the prop, sharing its mass among them, and is then
// deactivated for good; it never expires.
class PhysicsController_DL0 : public PhysicsController_Child {
 protected:
  void OnBegin() override;

 public:
  void BreakAndDestroy() override;

 protected:
  void OnFrame() override;

 public:
  void breakObject(bool b) override;
  void breakObject(bool b, const engine::Vec3& force) override;
  void breakObject(bool b, const engine::Vec3& force, const engine::Vec3& rotation) override;

 protected:
  void SpawnChild() override;

 private:
  float GetPassDownMass();
  bool ForcedBreakAllowed() const;
};

}  // namespace destruction
