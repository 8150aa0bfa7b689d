/*
 * Looks up the object's placement and rigid body once and keeps them as handles for derived
 * components.
 */
#include "destruction/control/brix_main.h"

namespace destruction {

void Brix_Main::describe(engine::TypeBuilder<Brix_Main>& t) {
  t.field("_myTransform", &Brix_Main::_myTransform)
      .field("_myRigidbody", &Brix_Main::_myRigidbody)
      .op("ResetRigidbody", &Brix_Main::ResetRigidbody);
}

void Brix_Main::OnBegin() {
  CacheTransformAndBody();
}

void Brix_Main::CacheTransformAndBody() {
  _myTransform = &object();
  if (auto* body = object().get_component<engine::RigidBody>()) _myRigidbody = body;
}

void Brix_Main::ResetRigidbody() {
  // Unlike CacheTransformAndBody, this also stores a failed lookup, so a body that has been
  // removed does not stay cached.
  _myRigidbody = object().get_component<engine::RigidBody>();
}

void Brix_Main::SetRigidBody(engine::RigidBody* newBody) {
  _myRigidbody = newBody;
}

}  // namespace destruction
