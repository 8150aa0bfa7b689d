#pragma once

#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/physics/physics_world.h"

namespace engine {

class RigidBody;

// A shape that collides. Without a rigid body on its object or a parent it is static (moving its
// object by code moves it); under a rigid body it is part of that body's shape. A trigger does
// not collide: it reports what enters, stays in and leaves it.
//
// Sizes, the trigger flag and the material may change at any time; they take effect at the next
// physics step.
class Collider : public Component {
 public:
  bool is_trigger = false;
  // Material. Bullet keeps one friction and one restitution per body, so the colliders of one
  // body share the material of the first of them.
  float friction = 0.6f;
  float bounciness = 0.0f;

  static void describe(TypeBuilder<Collider>& t);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 public:
  // The body this collider is part of or rides on (null for a static collider).
  RigidBody* attached_rigid_body() const;
  // What to build, in this object's space before its scale; Type::None when there is nothing to
  // build (a mesh collider without a mesh).
  virtual void describe_shape(ShapeDesc& out) const = 0;
  // Whether describe_shape would give `built` again, bit for bit. The step asks this of every
  // collider, so the common shapes answer without building a description.
  virtual bool shape_matches(const ShapeDesc& built) const;

 private:
  friend class PhysicsWorld;
  PhysicsWorld::ColliderState* state_ = nullptr;
};

// A box of `size` around `center` (in the object's space).
class BoxCollider : public Collider {
 public:
  Vec3 size{1.0f};
  Vec3 center{0.0f};

  static void describe(TypeBuilder<BoxCollider>& t);
  void describe_shape(ShapeDesc& out) const override;
  bool shape_matches(const ShapeDesc& built) const override;
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
  Vec3 center{0.0f};

  static void describe(TypeBuilder<SphereCollider>& t);
  void describe_shape(ShapeDesc& out) const override;
  bool shape_matches(const ShapeDesc& built) const override;
};

// A mesh from content: its triangles on a static collider, their convex hull on a moving body
// (Bullet cannot collide two triangle meshes, nor simulate one). A primitive mesh ("box",
// "sphere", "capsule", "cylinder") collides as that primitive of unit size.
class MeshCollider : public Collider {
 public:
  const Mesh* mesh = nullptr;
  // Collides as the hull of its mesh also when it is static or on a kinematic body, instead of
  // as its triangles: a piece that stands still for a while and then moves keeps one shape.
  bool convex = false;

  static void describe(TypeBuilder<MeshCollider>& t);
  void describe_shape(ShapeDesc& out) const override;
};

}  // namespace engine
