/*
 * Turns the public fields of a collider into the ShapeDesc that it asks for, and tells whether an
 * earlier description still fits them. Enabling and disabling both just pass the collider to its
 * world's refresh. From there describe_shape says what to build, and shape_matches compares a
 * built description with the fields as they stand now. The two must cover the same fields, or a
 * change goes unnoticed.
 */
#include "engine/physics/collider.h"

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/physics_internal.h"

namespace engine {

using physics_detail::same;
using physics_detail::same_bits;

void Collider::describe(TypeBuilder<Collider>& t) {
  t.field("is_trigger", &Collider::is_trigger)
      .field("friction", &Collider::friction)
      .at_least(0)
      .field("bounciness", &Collider::bounciness)
      .range(0, 1);
}

void Collider::OnEnable() {
  PhysicsWorld::of(world()).refresh(*this);
}

void Collider::OnDisable() {
  PhysicsWorld::of(world()).refresh(*this);
}

// The general answer, which MeshCollider inherits: fills a fresh description and compares it
// whole.
bool Collider::shape_matches(const ShapeDesc& built) const {
  ShapeDesc d;
  describe_shape(d);
  return same(d, built);
}

RigidBody* Collider::attached_rigid_body() const {
  return PhysicsWorld::of(world()).owner_of(*this);
}

void BoxCollider::describe(TypeBuilder<BoxCollider>& t) {
  t.field("size", &BoxCollider::size).above(0).field("center", &BoxCollider::center);
}

void BoxCollider::describe_shape(ShapeDesc& out) const {
  out.type = ShapeDesc::Type::Box;
  // A size of (1, 2, 4) gives half extents of (0.5, 1, 2); shape_matches must halve in the same
  // way to compare equal.
  out.half_extents = 0.5f * size;
  out.center = center;
}

bool BoxCollider::shape_matches(const ShapeDesc& built) const {
  return built.type == ShapeDesc::Type::Box && same(0.5f * size, built.half_extents) &&
         same(center, built.center);
}

void SphereCollider::describe(TypeBuilder<SphereCollider>& t) {
  t.field("radius", &SphereCollider::radius).above(0).field("center", &SphereCollider::center);
}

void SphereCollider::describe_shape(ShapeDesc& out) const {
  out.type = ShapeDesc::Type::Sphere;
  out.radius = radius;
  out.center = center;
}

bool SphereCollider::shape_matches(const ShapeDesc& built) const {
  return built.type == ShapeDesc::Type::Sphere && same_bits(radius, built.radius) &&
         same(center, built.center);
}

void MeshCollider::describe(TypeBuilder<MeshCollider>& t) {
  t.field("mesh", &MeshCollider::mesh).field("convex", &MeshCollider::convex);
}

void MeshCollider::describe_shape(ShapeDesc& out) const {
  // Leaves `out` as it came, so the caller must pass in a fresh description.
  if (!mesh) return;
  // The primitives of content have no vertices of their own; they are the unit shapes.
  if (mesh->vertices.empty()) {
    if (mesh->primitive == "box" || mesh->primitive == "cube") {
      out.type = ShapeDesc::Type::Box;
      out.half_extents = Vec3(0.5f);
      return;
    }
    if (mesh->primitive == "sphere") {
      out.type = ShapeDesc::Type::Sphere;
      out.radius = 0.5f;
      return;
    }
    if (mesh->primitive == "capsule") {
      out.type = ShapeDesc::Type::Capsule;
      out.radius = 0.5f;
      out.height = 2.0f;
      return;
    }
    if (mesh->primitive == "cylinder") {
      out.type = ShapeDesc::Type::Cylinder;
      // Half extents again: 0.5 across and 1 up, so the cylinder is 1 wide and 2 tall.
      out.half_extents = Vec3(0.5f, 1.0f, 0.5f);
      return;
    }
  }
  // Reached by a mesh with vertices, whatever its primitive says.
  out.type = ShapeDesc::Type::Mesh;
  out.mesh = mesh;
  out.hull = convex;
}

}  // namespace engine
