#pragma once

#include "destruction/pieces/physics_controller_dl0.h"

namespace destruction {

// A whole object that holds something inside: when it breaks it also releases its cargo at its
// own place, moving as it moved.
class PhysicsController_DL0_Cargo : public PhysicsController_DL0 {
 public:
  static void describe(engine::TypeBuilder<PhysicsController_DL0_Cargo>& t);

  const engine::TemplateAsset* _cargoObject = nullptr;

 protected:
  engine::Handle<engine::Object> _LocalCargoObject;

 public:
  bool useLocalCargo = false;

 protected:
  int _CargoStackNum = 0;
  // The cargo object actually released (the template reference above stays what the content
  // gave, so that it still names a template).
  engine::Handle<engine::Object> _releasedCargo;

  void SpawnChild() override;

 public:
  engine::Object* LocalCargoObject() const { return _LocalCargoObject.get(); }
  void LocalCargoObject(engine::Object* cargo) { _LocalCargoObject = cargo; }
  int CargoStackNum() const { return _CargoStackNum; }
  void CargoStackNum(int stackNumber) { _CargoStackNum = stackNumber; }
  engine::Object* ReleasedCargo() const { return _releasedCargo.get(); }

 private:
  void SpawnCargo();
};

}  // namespace destruction
