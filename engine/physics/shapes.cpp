/*
 * Builds the Bullet shape of a collider and keeps it in line with what the collider describes.
 * ensure_shape compares the description, scale and convex choice with those last built, then
 * keeps, resizes or replaces the shape and tells the caller which, so that it knows what else to
 * refresh. Meshes go through mesh_shapes, which checks and prepares each one on first use. Refused
 * input leaves the last good shape in service.
 */
#include "engine/physics/shapes.h"

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include <algorithm>

#include "engine/physics/collider.h"
#include "engine/physics/physics_internal.h"

namespace engine {

using namespace physics_detail;

namespace {

constexpr float kMinExtent = 1e-3f;  // Bullet's convex algorithms fail on flat shapes

void resize_convex(btConvexInternalShape& shape, const btVector3& half) {
  // Box and cylinder keep their outer size when the margin changes, so set the margin first.
  shape.setSafeMargin(half);
  // The implicit size leaves the margin out, so it is taken off here to keep the outer size exact.
  // A half size of (0.5, 0.5, 0.1) allows a margin of at most 0.01, which leaves (0.49, 0.49,
  // 0.09).
  const btScalar m = shape.getMargin();
  shape.setImplicitShapeDimensions(half - btVector3(m, m, m));
}

}  // namespace

// Finds a mesh by its address. A faulty mesh gets an entry too, with valid left false, so its
// fault is logged once and not for each collider using it; `user` only says where to report it.
// The returned reference survives growth of the list because the entries are held by pointer.
PhysicsWorld::MeshShapes& PhysicsWorld::mesh_shapes(const Mesh& mesh, const Object& user) {
  for (auto& m : mesh_shapes_) {
    if (m->mesh == &mesh) return *m;
  }
  auto m = std::make_unique<MeshShapes>();
  m->mesh = &mesh;
  std::string fault;
  if (mesh.vertices.empty() || mesh.indices.empty()) {
    fault = "has no triangles";
  } else if (mesh.indices.size() % 3 != 0) {
    fault = "has an index count that is not a multiple of 3";
  } else {
    // Bullet follows the indices into the vertex array without checking them. With 4 vertices, 0
    // to 3 pass and 4 is refused.
    for (uint32_t i : mesh.indices) {
      if (i >= mesh.vertices.size()) {
        fault = "has an index past its " + std::to_string(mesh.vertices.size()) + " vertices";
        break;
      }
    }
    for (const Vec3& v : mesh.vertices) {
      if (fault.empty() && !finite(v)) fault = "has a non-finite vertex " + text_of(v);
    }
  }
  if (!fault.empty()) {
    log_refusal(user, "MeshCollider", "mesh '" + mesh.name + "' " + fault);
  } else {
    // Bullet only reads the arrays; the asset outlives every world.
    m->arrays = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(mesh.indices.size() / 3),
        reinterpret_cast<int*>(const_cast<uint32_t*>(mesh.indices.data())), 3 * sizeof(uint32_t),
        static_cast<int>(mesh.vertices.size()),
        reinterpret_cast<btScalar*>(const_cast<Vec3*>(mesh.vertices.data())), sizeof(Vec3));
    // The shape keeps a pointer to the arrays, so they have to outlive it; MeshShapes declares
    // them first and therefore destroys them last.
    m->triangles = std::make_unique<btBvhTriangleMeshShape>(m->arrays.get(), true);
    build_collision_hull(mesh.vertices.data(), mesh.vertices.size(), m->hull);
    m->valid = true;
  }
  mesh_shapes_.push_back(std::move(m));
  return *mesh_shapes_.back();
}

// None means there is nothing to follow up: the shape still fits, or a change was refused and the
// old one stays. Failed is returned only when the collider has no shape at all.
PhysicsWorld::ShapeChange PhysicsWorld::ensure_shape(ColliderState& s, bool convex,
                                                     const Vec3& scale) {
  ShapeDesc d;
  s.collider->describe_shape(d);
  convex = convex || d.hull;
  if (s.shape && same(d, s.built) && same(scale, s.built_scale) && convex == s.built_convex) {
    return ShapeChange::None;
  }
  const Object& o = s.collider->object();
  const char* type = s.collider->type_name().data();
  auto refuse = [&](const std::string& why) {
    // The same refusal is logged once, however many times the shape is asked for again.
    if (!s.has_refused || !same(d, s.refused) || !same(scale, s.refused_scale)) {
      log_refusal(o, type, why);
      s.refused = d;
      s.refused_scale = scale;
      s.has_refused = true;
    }
    return s.shape ? ShapeChange::None : ShapeChange::Failed;
  };
  if (d.type == ShapeDesc::Type::None) {
    return s.shape ? ShapeChange::None : ShapeChange::Failed;
  }
  if (!finite(d.half_extents) || !finite(d.radius) || !finite(d.height) || !finite(d.center)) {
    return refuse("refused a non-finite size (half extents " + text_of(d.half_extents) +
                  ", radius " + std::to_string(d.radius) + ", height " + std::to_string(d.height) +
                  ", center " + text_of(d.center) + ")");
  }
  if (!finite(scale)) return refuse("refused a non-finite scale " + text_of(scale));
  const Vec3 as = glm::abs(scale);
  const float max_scale = std::max(as.x, std::max(as.y, as.z));
  std::unique_ptr<btCollisionShape> fresh;
  btCollisionShape* current = s.shape.get();
  ShapeChange change = ShapeChange::Resized;
  switch (d.type) {
    case ShapeDesc::Type::None:
      break;
    case ShapeDesc::Type::Box:
    case ShapeDesc::Type::Cylinder: {
      // A box of half size (1, 0, 1) becomes (1, 0.001, 1). The absolute values make a mirrored
      // scale of -2 count as 2.
      const Vec3 h = glm::max(glm::abs(d.half_extents) * as, Vec3(kMinExtent));
      const int want =
          d.type == ShapeDesc::Type::Box ? BOX_SHAPE_PROXYTYPE : CYLINDER_SHAPE_PROXYTYPE;
      if (!current || current->getShapeType() != want) {
        if (want == BOX_SHAPE_PROXYTYPE) {
          fresh = std::make_unique<btBoxShape>(to_bt(h));
        } else {
          fresh = std::make_unique<btCylinderShape>(to_bt(h));
        }
        current = fresh.get();
      }
      // Done for a fresh shape too, so that new and resized ones get their margin by the same
      // rule.
      resize_convex(*static_cast<btConvexInternalShape*>(current), to_bt(h));
      break;
    }
    case ShapeDesc::Type::Sphere: {
      // A sphere cannot be stretched, so the largest axis counts: radius 0.5 under a scale of (1,
      // 3, 2) becomes 1.5.
      const float r = std::max(std::abs(d.radius) * max_scale, kMinExtent);
      if (!current || current->getShapeType() != SPHERE_SHAPE_PROXYTYPE) {
        fresh = std::make_unique<btSphereShape>(r);
        current = fresh.get();
      }
      static_cast<btSphereShape*>(current)->setUnscaledRadius(r);
      break;
    }
    case ShapeDesc::Type::Capsule: {
      const float r = std::max(std::abs(d.radius) * std::max(as.x, as.z), kMinExtent);
      // The described height includes both caps, while Bullet's is only the part between their
      // centres. Radius 0.5 and height 2 give 1; a height of 0.6 is first raised to 1, which
      // leaves the minimum of 0.001.
      const float h = std::max(std::abs(d.height) * as.y, 2.0f * r);
      // A capsule's margin is its radius and cannot be set: make a new one.
      fresh = std::make_unique<btCapsuleShape>(r, std::max(h - 2.0f * r, kMinExtent));
      current = fresh.get();
      break;
    }
    case ShapeDesc::Type::Mesh: {
      MeshShapes& m = mesh_shapes(*d.mesh, o);
      // mesh_shapes has already logged the fault, so the refusal is only noted here, which keeps
      // the sync from retrying until the description changes.
      if (!m.valid) {
        s.refused = d;
        s.refused_scale = scale;
        s.has_refused = true;
        return s.shape ? ShapeChange::None : ShapeChange::Failed;
      }
      if (convex) {
        if (m.hull.points.size() == 0) return s.shape ? ShapeChange::None : ShapeChange::Failed;
        fresh =
            std::make_unique<HullShape>(m.hull, to_bt(glm::max(as, Vec3(kMinExtent))), kMinExtent);
      } else {
        // Only this scaling wrapper belongs to the collider; the triangle tree inside it is
        // shared.
        fresh = std::make_unique<btScaledBvhTriangleMeshShape>(
            m.triangles.get(), to_bt(glm::max(as, Vec3(kMinExtent))));
      }
      current = fresh.get();
      break;
    }
  }
  if (fresh) {
    // Has to be asked before the old shape is moved out, or a replacement would look like a first
    // creation.
    change = s.shape ? ShapeChange::Replaced : ShapeChange::Created;
    // Whatever still refers to the old shape lets go of it before the next step.
    if (s.shape) retired_shapes_.push_back(std::move(s.shape));
    s.shape = std::move(fresh);
    s.shape->setUserPointer(&s);
  }
  // Reached only on success, so these values keep describing the shape in use even after a
  // refusal. Clearing the mark lets the same fault be logged again if it comes back.
  s.built = d;
  s.built_scale = scale;
  s.built_convex = convex;
  s.has_refused = false;
  return change;
}

}  // namespace engine
