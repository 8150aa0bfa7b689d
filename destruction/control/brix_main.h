#pragma once

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/physics/rigid_body.h"

namespace destruction {

// The root of every component of the destructible-object system: it keeps the object's own
// placement and rigid body at hand, so that the break path never searches for them.
class Brix_Main : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<Brix_Main>& t);

  void ResetRigidbody();
  void SetRigidBody(engine::RigidBody* newBody);
  engine::RigidBody* GetRigidbody() const { return _myRigidbody.get(); }
  engine::Object* GetTransform() const { return _myTransform.get(); }

 protected:
  // Caches the placement and, when the object has one, the rigid body (an object without one
  // keeps whatever was cached before).
  void OnBegin() override;
  void CacheTransformAndBody();

  engine::Handle<engine::Object> _myTransform;
  engine::Handle<engine::RigidBody> _myRigidbody;
};

}  // namespace destruction
