#pragma once

#include <vector>

#include "destruction/pieces/physics_controller_child.h"

namespace destruction {

// A smaller piece (destruction level 2): it carries its debris inside it, deactivated, and
// frees it when it breaks.
class PhysicsController_DL2 : public PhysicsController_Child {
 public:
  void OnLoad() override;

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

  // The debris piece and rigid body of each child, by child index, as found at load: a break
  // of hundreds of these pieces at once would otherwise search every debris object's
  // components by type. A child that no longer matches what was found is searched again.
  struct Debris {
    engine::Handle<Brix_Physics> piece;
    engine::Handle<engine::RigidBody> body;
  };
  std::vector<Debris> _debris;
  Brix_Physics* DebrisOf(size_t index, engine::Object& child) const;
  engine::RigidBody* BodyOf(size_t index, engine::Object& child) const;
};

}  // namespace destruction
