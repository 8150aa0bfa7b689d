#include "engine/window/gl_mesh.h"

#include <epoxy/gl.h>

#include <cmath>
#include <cstddef>
#include <glm/gtc/constants.hpp>
#include <utility>

namespace engine::window {
namespace {

// How finely round primitives are made: segments round the y axis, and rings pole to pole
// (even, so a capsule splits at the equator).
struct Roundness {
  int segments;
  int rings;
};
constexpr Roundness kFull{24, 16};
// Half as fine each way, a quarter of the triangles: for a round thing small on the screen,
// and for shadows, whose texels are coarser than its facets.
constexpr Roundness kCoarse{12, 8};

using Vertex = GlMeshes::Vertex;

void add_quad_strip_rows(uint32_t first, int rows, int columns, std::vector<uint32_t>& out) {
  // Rows of (columns + 1) vertices; the last column repeats the first for a clean seam.
  const uint32_t stride = static_cast<uint32_t>(columns + 1);
  for (int r = 0; r + 1 < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const uint32_t a = first + static_cast<uint32_t>(r) * stride + static_cast<uint32_t>(c);
      const uint32_t b = a + stride;
      out.insert(out.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
  }
}

// A sphere of radius 0.5 whose upper half is lifted by `half_length` and lower half lowered
// by it: a sphere for 0, a capsule of height 1 + 2 * half_length otherwise.
void build_round(float half_length, Roundness round, std::vector<Vertex>& v,
                 std::vector<uint32_t>& idx) {
  const int kSegments = round.segments;
  const int kRings = round.rings;
  const uint32_t first = static_cast<uint32_t>(v.size());
  int rows = 0;
  auto add_row = [&](int ring, float lift) {
    const float polar = glm::pi<float>() * static_cast<float>(ring) / static_cast<float>(kRings);
    for (int s = 0; s <= kSegments; ++s) {
      const float azimuth =
          glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(kSegments);
      const Vec3 n(std::sin(polar) * std::cos(azimuth), std::cos(polar),
                   std::sin(polar) * std::sin(azimuth));
      v.push_back({n * 0.5f + Vec3(0.0f, lift, 0.0f), n});
    }
    ++rows;
  };
  for (int ring = 0; ring <= kRings / 2; ++ring) add_row(ring, half_length);
  // The equator twice: the rows between them are the capsule's straight side.
  for (int ring = half_length > 0.0f ? kRings / 2 : kRings / 2 + 1; ring <= kRings; ++ring) {
    add_row(ring, -half_length);
  }
  add_quad_strip_rows(first, rows, kSegments, idx);
}

void build_box(std::vector<Vertex>& v, std::vector<uint32_t>& idx) {
  const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vec3& n : normals) {
    // Two axes across the face.
    const Vec3 u = std::abs(n.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
    const Vec3 w = glm::cross(n, u);
    const uint32_t first = static_cast<uint32_t>(v.size());
    for (int k = 0; k < 4; ++k) {
      const float su = (k == 1 || k == 2) ? 0.5f : -0.5f;
      const float sw = (k >= 2) ? 0.5f : -0.5f;
      v.push_back({n * 0.5f + u * su + w * sw, n});
    }
    idx.insert(idx.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
  }
}

void build_cylinder(Roundness round, std::vector<Vertex>& v, std::vector<uint32_t>& idx) {
  const int kSegments = round.segments;
  const uint32_t side = static_cast<uint32_t>(v.size());
  for (float y : {1.0f, -1.0f}) {
    for (int s = 0; s <= kSegments; ++s) {
      const float a = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(kSegments);
      const Vec3 n(std::cos(a), 0.0f, std::sin(a));
      v.push_back({Vec3(n.x * 0.5f, y, n.z * 0.5f), n});
    }
  }
  add_quad_strip_rows(side, 2, kSegments, idx);
  for (float y : {1.0f, -1.0f}) {
    const Vec3 n(0.0f, y, 0.0f);
    const uint32_t centre = static_cast<uint32_t>(v.size());
    v.push_back({Vec3(0.0f, y, 0.0f), n});
    for (int s = 0; s <= kSegments; ++s) {
      const float a = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(kSegments);
      v.push_back({Vec3(std::cos(a) * 0.5f, y, std::sin(a) * 0.5f), n});
    }
    for (uint32_t s = 0; s < static_cast<uint32_t>(kSegments); ++s) {
      idx.insert(idx.end(), {centre, centre + 1 + s, centre + 2 + s});
    }
  }
}

void build_plane(std::vector<Vertex>& v, std::vector<uint32_t>& idx) {
  const Vec3 n(0.0f, 1.0f, 0.0f);
  v.push_back({Vec3(-0.5f, 0.0f, -0.5f), n});
  v.push_back({Vec3(0.5f, 0.0f, -0.5f), n});
  v.push_back({Vec3(0.5f, 0.0f, 0.5f), n});
  v.push_back({Vec3(-0.5f, 0.0f, 0.5f), n});
  idx.insert(idx.end(), {0, 1, 2, 0, 2, 3});
}

// Faceted: every triangle gets its own corners with the face's normal, which is how broken
// pieces and modelled props should look.
void build_triangles(const Mesh& mesh, std::vector<Vertex>& v, std::vector<uint32_t>& idx) {
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const Vec3& a = mesh.vertices[mesh.indices[t]];
    const Vec3& b = mesh.vertices[mesh.indices[t + 1]];
    const Vec3& c = mesh.vertices[mesh.indices[t + 2]];
    Vec3 n = glm::cross(b - a, c - a);
    const float len = glm::length(n);
    n = len > 1e-12f ? n / len : Vec3(0.0f, 1.0f, 0.0f);
    const uint32_t first = static_cast<uint32_t>(v.size());
    v.push_back({a, n});
    v.push_back({b, n});
    v.push_back({c, n});
    idx.insert(idx.end(), {first, first + 1, first + 2});
  }
}

// Turns every triangle so that its corners run counter-clockwise seen from outside, the side
// its vertex normals face.
void wind_outward(const std::vector<Vertex>& v, std::vector<uint32_t>& idx) {
  for (size_t t = 0; t + 2 < idx.size(); t += 3) {
    const Vec3& a = v[idx[t]].position;
    const Vec3& b = v[idx[t + 1]].position;
    const Vec3& c = v[idx[t + 2]].position;
    const Vec3 outward = v[idx[t]].normal + v[idx[t + 1]].normal + v[idx[t + 2]].normal;
    if (glm::dot(glm::cross(b - a, c - a), outward) < 0.0f) std::swap(idx[t + 1], idx[t + 2]);
  }
}

bool is_closed_primitive(const Mesh& mesh) {
  return mesh.vertices.empty() && mesh.primitive != "plane" && !mesh.primitive.empty();
}

}  // namespace

bool GlMeshes::is_round(const Mesh& mesh) {
  return mesh.vertices.empty() && (mesh.primitive == "sphere" || mesh.primitive == "capsule" ||
                                   mesh.primitive == "cylinder");
}

void GlMeshes::build(const Mesh& mesh, std::vector<Vertex>& vertices,
                     std::vector<uint32_t>& indices, bool coarse) {
  vertices.clear();
  indices.clear();
  const Roundness round = coarse ? kCoarse : kFull;
  if (!mesh.vertices.empty()) {
    build_triangles(mesh, vertices, indices);
  } else if (mesh.primitive == "box" || mesh.primitive == "cube") {
    build_box(vertices, indices);
  } else if (mesh.primitive == "sphere") {
    build_round(0.0f, round, vertices, indices);
  } else if (mesh.primitive == "capsule") {
    build_round(0.5f, round, vertices, indices);
  } else if (mesh.primitive == "cylinder") {
    build_cylinder(round, vertices, indices);
  } else if (mesh.primitive == "plane") {
    build_plane(vertices, indices);
  }
  if (mesh.vertices.empty()) wind_outward(vertices, indices);
}

GlMeshes::GlMeshes() {
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, normal)));
  glBindVertexArray(0);
}

GlMeshes::~GlMeshes() {
  glDeleteBuffers(1, &ibo_);
  glDeleteBuffers(1, &vbo_);
  glDeleteVertexArrays(1, &vao_);
}

void GlMeshes::add(const Mesh& mesh) {
  std::vector<Vertex> v;
  std::vector<uint32_t> idx;
  build(mesh, v, idx);
  Range r;
  r.base_vertex = static_cast<int32_t>(vertices_.size());
  r.first_index = static_cast<uint32_t>(indices_.size());
  r.index_count = static_cast<uint32_t>(idx.size());
  for (const Vertex& x : v) r.radius = std::max(r.radius, glm::length(x.position));
  r.closed = is_closed_primitive(mesh) && !idx.empty();
  vertices_.insert(vertices_.end(), v.begin(), v.end());
  indices_.insert(indices_.end(), idx.begin(), idx.end());
  r.coarse = {r.base_vertex, r.first_index, r.index_count};
  if (is_round(mesh)) {
    build(mesh, v, idx, true);
    r.coarse = {static_cast<int32_t>(vertices_.size()), static_cast<uint32_t>(indices_.size()),
                static_cast<uint32_t>(idx.size())};
    vertices_.insert(vertices_.end(), v.begin(), v.end());
    indices_.insert(indices_.end(), idx.begin(), idx.end());
  }
  ranges_[&mesh] = r;
  // Triangles keep their order in the buffer, so a slot's indices are a run of the mesh's.
  if (mesh.slots.size() > 1 && !mesh.vertices.empty()) {
    std::vector<Range>& parts = slot_ranges_[&mesh];
    uint32_t first = r.first_index;
    for (uint32_t count : mesh.slots) {
      Range part = r;
      part.first_index = first;
      part.index_count = count;
      // A content mesh has one fineness: a slot is drawn the same, near or far.
      part.coarse = {part.base_vertex, first, count};
      parts.push_back(part);
      first += count;
    }
  }
}

void GlMeshes::upload() {
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
               vertices_.data(), GL_STATIC_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices_.size() * sizeof(uint32_t)),
               indices_.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
}

void GlMeshes::upload_all(const Assets& assets) {
  assets.for_each_mesh([&](const Mesh& m) {
    if (!ranges_.count(&m)) add(m);
  });
  upload();
}

const GlMeshes::Range& GlMeshes::find(const Mesh& mesh) {
  auto it = ranges_.find(&mesh);
  if (it != ranges_.end()) return it->second;
  // A mesh made after load (a test's, a tool's): a one-off upload of the whole buffer.
  add(mesh);
  upload();
  return ranges_.find(&mesh)->second;
}

const std::vector<GlMeshes::Range>* GlMeshes::slots(const Mesh& mesh) const {
  auto it = slot_ranges_.find(&mesh);
  return it == slot_ranges_.end() ? nullptr : &it->second;
}

void GlMeshes::bind() const {
  glBindVertexArray(vao_);
}

void GlMeshes::draw(const Range& range, bool coarse) {
  const int32_t base = coarse ? range.coarse.base_vertex : range.base_vertex;
  const uint32_t first = coarse ? range.coarse.first_index : range.first_index;
  const uint32_t count = coarse ? range.coarse.index_count : range.index_count;
  if (count == 0) return;
  glDrawElementsBaseVertex(
      GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
      reinterpret_cast<void*>(static_cast<uintptr_t>(first) * sizeof(uint32_t)), base);
}

}  // namespace engine::window
