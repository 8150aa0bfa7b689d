#pragma once

#include "destruction/control/brix_main.h"
#include "engine/core/math.h"

namespace destruction {

// On an object released from a broken prop: it removes the object a fixed time after the
// release and can let the object's collider start shrunken and grow back to full size, so
// that the cargo does not burst out of the pieces around it.
class Cargo : public Brix_Main {
 public:
  static void describe(engine::TypeBuilder<Cargo>& t);

  bool scaleBoxCol = false;
  bool scaleSphereCollider = false;
  int lifetime = 10;
  float scaleTime = 10.0f;
  float shrinkColliderSize = 0.125f;

 private:
  engine::Vec3 _finalBoxScale{0.0f};
  float _FinalSphereRadius = 0.0f;

 protected:
  // Runs when a broken piece first lets the object go.
  void OnBegin() override;
  void OnFrame() override;

 public:
  void ScaleBoxCollider();
  void ScaleSphereCollider();
};

}  // namespace destruction
