/*
 * Turns a waiting group into separate moving pieces. EnableChildren walks the children, makes
 * those marked positionFrozen kinematic, and passes each piece to SetChildVariables, which
 * activates it and copies the group's mass share, motion, controller, lifetime, stack number and
 * break settings. The level-1 and level-2 variants first choose from the controller whether
 * colliders are shrunk, then run the same walk. BreakAndDestroy comes last, since the walk still
 * reads the group's body and values.
 */
#include "destruction/pieces/physics_controller_master.h"

#include <typeinfo>

#include "destruction/control/physics_controller.h"
#include "destruction/pieces/physics_controller_child.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"

namespace destruction {

void PhysicsController_Master::describe(engine::TypeBuilder<PhysicsController_Master>& t) {
  // EnableChildren is virtual, so a call through this member pointer reaches the override of a
  // derived group.
  t.field("instantiateSmallCollider", &PhysicsController_Master::instantiateSmallCollider)
      .field("playerCanBreak", &PhysicsController_Master::playerCanBreak)
      .op("EnableChildren", &PhysicsController_Master::EnableChildren);
}

void PhysicsController_Master::OnBegin() {
  Brix_Main::OnBegin();
  SetChunkProperties();
}

void PhysicsController_Master::EnableChildren() {
  engine::Object& self = object();
  for (size_t i = 0; i < self.child_count(); ++i) {
    engine::Object& child = *self.child(i);
    auto* piece = child.get_component<PhysicsController_Child>();
    if (!piece) {
      engine::log_line("piece group \"" + self.name() + "\": child \"" + child.name() +
                       "\" has no piece component; it is left as it is");
      continue;
    }
    if (instantiateSmallCollider) InstantiateSmallCollider(child);
    if (piece->positionFrozen) {
      // Made kinematic before SetChildVariables activates it, so that a frozen piece does not
      // start out as a dynamic body.
      if (auto* body = child.get_component<engine::RigidBody>()) body->set_kinematic(true);
    }
    SetChildVariables(*piece, static_cast<int>(i));
  }
  BreakAndDestroy();
}

void PhysicsController_Master::SetChildVariables(PhysicsController_Child& piece, int /*index*/) {
  engine::Object& pieceObject = piece.object();
  pieceObject.set_active(true);
  engine::RigidBody* groupBody = GetRigidbody();
  // Falls back to a lookup by type when GetRigidbody gives nothing; with no group body at all,
  // pieces still get their mass but no motion.
  if (!groupBody) groupBody = object().get_component<engine::RigidBody>();
  if (auto* body = pieceObject.get_component<engine::RigidBody>()) {
    body->set_mass(GetChunkMass());
    if (!piece.positionFrozen && groupBody) {
      body->set_velocity(groupBody->velocity());
      body->set_angular_velocity(groupBody->angular_velocity());
    }
  }
  piece.playerCanBreak = playerCanBreak;
  piece._PhysicsController(_physicsController.get());
  // The prop's lifetime, not the template's: the piece would copy it only when it starts,
  // after its removal time has been armed from whatever its template said.
  if (const PhysicsController* controller = _physicsController.get()) {
    piece.chunkLifetime = controller->chunkLifetime;
  }
  piece.SetChunkProperties();
  // A level-1 piece later adds this number to its stack offset to find the group it breaks into.
  piece.StackTraceNumber(StackTraceNumber());
  piece.passDownBreakage = passDownBreakage;
  piece.PassDownContactForce(_PassDownContactForce);
  if (instantiateSmallCollider && pieceObject.get_component<engine::Collider>() &&
      object().get_component<engine::Collider>()) {
    InstantiateSmallCollider(pieceObject);
  }
}

void PhysicsController_Master::InstantiateSmallCollider(engine::Object& child) {
  auto* collider = child.get_component<engine::Collider>();
  if (!collider) return;
  const PhysicsController* controller = _physicsController.get();
  const float fraction = controller ? controller->shrinkColliderSize : shrinkColliderSize;
  auto* piece = child.get_component<PhysicsController_Child>();
  // typeid compares exact types: a class derived from BoxCollider would match no branch and be
  // logged. A MeshCollider keeps its size without a message.
  const std::type_info& kind = typeid(*collider);
  if (kind == typeid(engine::BoxCollider)) {
    auto* b = static_cast<engine::BoxCollider*>(collider);
    // The size is recorded before it is scaled: at a fraction of 0.5, a side of 2 is remembered as
    // 2 and becomes 1.
    if (piece) piece->RememberGrowthTarget(b->size);
    b->size *= fraction;
  } else if (kind == typeid(engine::SphereCollider)) {
    auto* s = static_cast<engine::SphereCollider*>(collider);
    if (piece) piece->RememberGrowthTarget(engine::Vec3(s->radius));
    s->radius *= fraction;
  } else if (kind != typeid(engine::MeshCollider)) {
    engine::log_line("Collider Type not supported. Please submit bug report.");
  }
}

void PhysicsController_DL1_Master::EnableChildren() {
  const PhysicsController* controller = _physicsController.get();
  // Overwrites whatever the field held; without a controller it becomes false.
  instantiateSmallCollider = controller && controller->shrinkDL1Collider;
  PhysicsController_Master::EnableChildren();
}

void PhysicsController_DL2_Master::EnableChildren() {
  const PhysicsController* controller = _physicsController.get();
  // Same rule as for level 1, driven by shrinkDL2Collider.
  instantiateSmallCollider = controller && controller->shrinkDL2Collider;
  PhysicsController_Master::EnableChildren();
}

}  // namespace destruction
