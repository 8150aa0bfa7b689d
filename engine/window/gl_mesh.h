#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/math.h"

namespace engine::window {

// The shapes of content on the graphics card. Every mesh lives in one shared vertex and index
// buffer, so drawing any of them needs no buffer switch, and nothing is allocated once the
// meshes of the content folder are in.
//
// Primitives have the unit sizes the colliders use: a box of side 1, a sphere of radius 0.5, a
// capsule and a cylinder of radius 0.5 and height 2 along y, a plane of 1 x 1 facing up.
class GlMeshes {
 public:
  struct Range {
    int32_t base_vertex = 0;
    uint32_t first_index = 0;
    uint32_t index_count = 0;
    float radius = 0.0f;  // of a sphere round the origin that holds the mesh, for culling
    // A closed primitive, every triangle wound so that cross(b - a, c - a) points outward: its
    // back faces can be skipped. Content meshes make no such promise and are drawn two-sided.
    bool closed = false;
    // The same shape with a quarter of the triangles, for a round primitive (the whole mesh
    // again for any other): where it is small on the screen, and in the shadow map.
    struct Part {
      int32_t base_vertex = 0;
      uint32_t first_index = 0;
      uint32_t index_count = 0;
    };
    Part coarse;
  };

  GlMeshes();
  ~GlMeshes();
  GlMeshes(const GlMeshes&) = delete;
  GlMeshes& operator=(const GlMeshes&) = delete;

  // Builds and uploads every mesh of the content folder at once (call at load).
  void upload_all(const Assets& assets);
  // The mesh's place in the buffers; a mesh that was not there at load is uploaded now.
  const Range& find(const Mesh& mesh);
  // The part of each material slot, for a mesh found before that has more than one; else null.
  const std::vector<Range>* slots(const Mesh& mesh) const;
  // Binds the shared vertex array; draw a range with draw().
  void bind() const;
  static void draw(const Range& range, bool coarse = false);

  size_t mesh_count() const { return ranges_.size(); }
  size_t vertex_count() const { return vertices_.size(); }

  struct Vertex {
    Vec3 position;
    Vec3 normal;
  };
  // The triangles a mesh is drawn with (positions with normals, three indices a triangle);
  // public so that tests can check the shapes without a graphics card. Primitives come wound
  // outward (see Range::closed).
  static void build(const Mesh& mesh, std::vector<Vertex>& vertices, std::vector<uint32_t>& indices,
                    bool coarse = false);
  // Spheres, capsules and cylinders, which come in two finenesses.
  static bool is_round(const Mesh& mesh);

 private:
  void add(const Mesh& mesh);
  void upload();

  std::unordered_map<const Mesh*, Range> ranges_;
  std::unordered_map<const Mesh*, std::vector<Range>> slot_ranges_;
  std::vector<Vertex> vertices_;
  std::vector<uint32_t> indices_;
  uint32_t vao_ = 0;
  uint32_t vbo_ = 0;
  uint32_t ibo_ = 0;
};

}  // namespace engine::window
