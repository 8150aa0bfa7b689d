#pragma once

// Turning what a collider describes (ShapeDesc) into a Bullet shape: boxes, spheres, capsules,
// cylinders, and meshes from content as triangles or, on what moves, as their hull. A shape is
// resized in place where Bullet lets it be and replaced where it does not; the triangles and the
// hull of a mesh are made once per world and shared by every collider that uses it.

#include <btBulletDynamicsCommon.h>

#include <memory>

#include "engine/physics/hull_shapes.h"
#include "engine/physics/physics_world.h"

namespace engine {

struct PhysicsWorld::MeshShapes {
  const Mesh* mesh = nullptr;
  bool valid = false;
  std::unique_ptr<btTriangleIndexVertexArray> arrays;
  std::unique_ptr<btBvhTriangleMeshShape> triangles;
  physics_detail::CollisionHull hull;  // on a body that moves
};

}  // namespace engine
