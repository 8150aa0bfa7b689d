#include "tools/make_breakables/mesh_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <numeric>
#include <system_error>

#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/Importer.hpp>

namespace breakables {
namespace {

// Points closer than this share of the mesh's size are one (exporters write a vertex that
// several faces share a little differently for each).
constexpr double kWeldShare = 1e-6;
// A point may stand this share of its part's size outside a face plane and the part still
// count as convex: exporters round coordinates to six or seven digits.
constexpr double kFlatShare = 1e-5;

std::string point_text(const glm::dvec3& p) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.3f, %.3f, %.3f)", p.x, p.y, p.z);
  return text;
}

std::string one_line(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

struct Edge {
  uint32_t triangle;
  bool forward;  // runs from its lower vertex number to its higher
};

// Triangles joined by their edges: the parts of the mesh, each as its triangles' numbers.
std::vector<std::vector<uint32_t>> parts_by_edges(
    size_t triangles, const std::map<std::pair<uint32_t, uint32_t>, std::vector<Edge>>& edges) {
  std::vector<uint32_t> root(triangles);
  std::iota(root.begin(), root.end(), 0u);
  auto find = [&](uint32_t t) {
    while (root[t] != t) t = root[t] = root[root[t]];
    return t;
  };
  for (const auto& [key, users] : edges) {
    for (size_t i = 1; i < users.size(); ++i) {
      const uint32_t a = find(users[0].triangle);
      const uint32_t b = find(users[i].triangle);
      if (a != b) root[std::max(a, b)] = std::min(a, b);
    }
  }
  std::map<uint32_t, size_t> index_of;
  std::vector<std::vector<uint32_t>> parts;
  for (uint32_t t = 0; t < triangles; ++t) {
    const auto [it, added] = index_of.emplace(find(t), parts.size());
    if (added) parts.emplace_back();
    parts[it->second].push_back(t);
  }
  return parts;
}

// Two parts that touch face to face on the same corners (boxes stacked in one object) meet in
// two triangles that face each other; they are inside the object, not its surface, so both go
// and the parts become one.
void drop_touching_faces(std::vector<uint32_t>& tri) {
  std::map<std::array<uint32_t, 3>, std::vector<size_t>> by_corners;
  for (size_t t = 0; t < tri.size() / 3; ++t) {
    std::array<uint32_t, 3> key{tri[3 * t], tri[3 * t + 1], tri[3 * t + 2]};
    std::sort(key.begin(), key.end());
    by_corners[key].push_back(t);
  }
  // Whether two triangles on the same corners run round them in opposite directions.
  auto opposite = [&](size_t a, size_t b) {
    for (int k = 0; k < 3; ++k) {
      if (tri[3 * a] == tri[3 * b + k]) return tri[3 * a + 1] == tri[3 * b + (k + 2) % 3];
    }
    return false;
  };
  std::vector<bool> gone(tri.size() / 3, false);
  for (const auto& [key, users] : by_corners) {
    for (size_t i = 0; i < users.size(); ++i) {
      for (size_t j = i + 1; j < users.size() && !gone[users[i]]; ++j) {
        if (!gone[users[j]] && opposite(users[i], users[j])) gone[users[i]] = gone[users[j]] = true;
      }
    }
  }
  std::vector<uint32_t> kept;
  for (size_t t = 0; t < gone.size(); ++t) {
    if (!gone[t]) kept.insert(kept.end(), tri.begin() + 3 * t, tri.begin() + 3 * t + 3);
  }
  tri = std::move(kept);
}

// Where a message can point to a face in this plane: the middle of one of its triangles.
std::string face_on(const Solid& part, const Plane& plane) {
  for (size_t t = 0; t + 2 < part.indices.size(); t += 3) {
    const glm::dvec3& a = part.vertices[part.indices[t]];
    const glm::dvec3& b = part.vertices[part.indices[t + 1]];
    const glm::dvec3& c = part.vertices[part.indices[t + 2]];
    const glm::dvec3 n = glm::cross(b - a, c - a);
    if (glm::length(n) > 0.0 && glm::dot(glm::normalize(n), plane.normal) > 1.0 - 1e-9 &&
        std::abs(plane.distance(a)) < 1e-9) {
      return point_text((a + b + c) / 3.0);
    }
  }
  return point_text(plane.normal * plane.offset);
}

}  // namespace

bool convex_parts_of(const Solid& mesh, const std::string& where, std::vector<Polytope>& parts,
                     std::string& error) {
  parts.clear();
  auto fail = [&](const std::string& why) {
    error = where + ": " + why;
    return false;
  };
  if (mesh.indices.size() < 3) return fail("has no triangles");
  glm::dvec3 lo, hi;
  bounds(mesh, lo, hi);
  const double size = glm::length(hi - lo);
  if (!std::isfinite(size)) return fail("has a vertex that is not a finite number");
  if (size <= 0.0) return fail("has no size: all its vertices are one point");

  const std::vector<uint32_t> same = weld_points(mesh.vertices, kWeldShare * size);
  std::vector<uint32_t> tri;  // three a triangle, welded, without the ones that have no area
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const uint32_t a = same[mesh.indices[t]];
    const uint32_t b = same[mesh.indices[t + 1]];
    const uint32_t c = same[mesh.indices[t + 2]];
    if (a == b || b == c || a == c) continue;
    const glm::dvec3& pa = mesh.vertices[a];
    if (glm::length(glm::cross(mesh.vertices[b] - pa, mesh.vertices[c] - pa)) <
        1e-12 * size * size) {
      continue;
    }
    tri.insert(tri.end(), {a, b, c});
  }
  if (tri.empty()) return fail("has no triangles with any area");
  drop_touching_faces(tri);
  if (tri.empty()) return fail("has no faces but ones that cancel out");

  std::map<std::pair<uint32_t, uint32_t>, std::vector<Edge>> edges;
  const size_t triangles = tri.size() / 3;
  for (uint32_t t = 0; t < triangles; ++t) {
    for (int k = 0; k < 3; ++k) {
      const uint32_t a = tri[3 * t + k];
      const uint32_t b = tri[3 * t + (k + 1) % 3];
      edges[{std::min(a, b), std::max(a, b)}].push_back({t, a < b});
    }
  }
  const std::vector<std::vector<uint32_t>> by_part = parts_by_edges(triangles, edges);
  std::vector<int> part_of(triangles);
  for (size_t p = 0; p < by_part.size(); ++p) {
    for (uint32_t t : by_part[p]) part_of[t] = static_cast<int>(p);
  }

  // How a message names a part: by number, and by where it is, when there are several.
  std::vector<glm::dvec3> centre(by_part.size(), glm::dvec3(0.0));
  for (size_t p = 0; p < by_part.size(); ++p) {
    for (uint32_t t : by_part[p]) {
      for (int k = 0; k < 3; ++k) centre[p] += mesh.vertices[tri[3 * t + k]];
    }
    centre[p] /= 3.0 * static_cast<double>(by_part[p].size());
  }
  auto part_name = [&](size_t p) {
    if (by_part.size() == 1) return std::string("the mesh");
    return "part " + std::to_string(p + 1) + " of " + std::to_string(by_part.size()) + " (around " +
           point_text(centre[p]) + ")";
  };

  // Closed and wound one way: every edge has exactly two faces, which run along it in opposite
  // directions. Reported for the first part, in the file's order, that is not.
  std::vector<int> open(by_part.size(), 0), crowded(by_part.size(), 0), turned(by_part.size(), 0);
  std::vector<glm::dvec3> first_bad(by_part.size());
  for (const auto& [key, users] : edges) {
    const int p = part_of[users[0].triangle];
    int* count = nullptr;
    if (users.size() == 1) {
      count = &open[p];
    } else if (users.size() > 2) {
      count = &crowded[p];
    } else if (users[0].forward == users[1].forward) {
      count = &turned[p];
    }
    if (count && (*count)++ == 0) {
      first_bad[p] = (mesh.vertices[key.first] + mesh.vertices[key.second]) / 2.0;
    }
  }
  for (size_t p = 0; p < by_part.size(); ++p) {
    const std::string at = " (the first at " + point_text(first_bad[p]) + ")";
    if (open[p] > 0) {
      return fail(part_name(p) + " is not closed: " + std::to_string(open[p]) +
                  " edges have a face on one side only" + at +
                  "; the tool cuts closed surfaces only");
    }
    if (crowded[p] > 0) {
      return fail(part_name(p) + " is not a simple surface: " + std::to_string(crowded[p]) +
                  " edges are shared by more than two faces" + at +
                  "; parts that touch along an edge must not share its vertices");
    }
    if (turned[p] > 0) {
      return fail(part_name(p) + " has faces wound the other way from their neighbours: " +
                  std::to_string(turned[p]) + " edges" + at + "; turn them to face outward");
    }
  }

  for (size_t p = 0; p < by_part.size(); ++p) {
    Solid part;
    std::map<uint32_t, uint32_t> local;
    for (uint32_t t : by_part[p]) {
      for (int k = 0; k < 3; ++k) {
        const uint32_t v = tri[3 * t + k];
        const auto [it, added] = local.emplace(v, static_cast<uint32_t>(part.vertices.size()));
        if (added) part.vertices.push_back(mesh.vertices[v]);
        part.indices.push_back(it->second);
      }
    }
    const double enclosed = volume(part);
    glm::dvec3 plo, phi;
    bounds(part, plo, phi);
    const double part_size = glm::length(phi - plo);
    if (std::abs(enclosed) <= 1e-9 * part_size * part_size * part_size) {
      return fail(part_name(p) + " is flat: it encloses no volume");
    }
    // Wound inward throughout: the same surface, turned out.
    if (enclosed < 0.0) {
      for (size_t i = 0; i + 2 < part.indices.size(); i += 3) {
        std::swap(part.indices[i + 1], part.indices[i + 2]);
      }
    }
    const std::vector<Plane> planes = face_planes(part);
    const double tolerance = kFlatShare * part_size;
    for (const Plane& plane : planes) {
      for (const glm::dvec3& v : part.vertices) {
        const double out = plane.distance(v);
        if (out > tolerance) {
          char depth[48];
          std::snprintf(depth, sizeof depth, "%.1f mm", out * 1000.0);
          return fail(part_name(p) + " is not convex: the point " + point_text(v) + " stands " +
                      depth + " outside the plane of the face at " + face_on(part, plane) +
                      "; the tool cuts convex parts only, so split it into convex parts, each a "
                      "closed surface of its own");
        }
      }
    }
    const glm::dvec3 pad(0.01 * part_size);
    std::optional<Polytope> poly =
        polytope_of_planes(planes, std::vector<bool>(planes.size(), false), plo - pad, phi + pad);
    if (!poly || std::abs(poly->volume() - std::abs(enclosed)) > 1e-4 * std::abs(enclosed)) {
      return fail(part_name(p) + " could not be rebuilt from its face planes");
    }
    parts.push_back(std::move(*poly));
  }

  // Parts that only touch are cut each on its own; parts that pass into one another would give
  // pieces that overlap.
  for (size_t a = 0; a < parts.size(); ++a) {
    for (size_t b = a + 1; b < parts.size(); ++b) {
      const double shared = overlap_volume(parts[a], parts[b]);
      if (shared > 1e-6 * std::min(parts[a].volume(), parts[b].volume())) {
        char litres[48];
        std::snprintf(litres, sizeof litres, "%.3g l", shared * 1000.0);
        error = where + ": " + part_name(a) + " and " + part_name(b) + " pass into each other (" +
                litres + " shared); the tool cuts parts that at most touch";
        parts.clear();
        return false;
      }
    }
  }
  return true;
}

bool read_convex_parts(const std::filesystem::path& file, std::vector<Polytope>& parts,
                       std::string& error) {
  const std::string where = file.string();
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(file, ec);
  if (ec || !std::filesystem::exists(status)) {
    error = where + ": no such file";
    return false;
  }
  if (std::filesystem::is_directory(status)) {
    error = where + ": is a folder, not a mesh file";
    return false;
  }
  if (!std::ifstream(file, std::ios::binary)) {
    error = where + ": cannot be opened for reading";
    return false;
  }
  if (std::filesystem::file_size(file, ec) == 0 && !ec) {
    error = where + ": is empty";
    return false;
  }

  Assimp::Importer importer;
  // Node placements are baked into the vertices: the prop is the file's scene as it stands.
  const aiScene* scene =
      importer.ReadFile(where, aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                                   aiProcess_PreTransformVertices);
  if (!scene) {
    error = where + ": cannot be read as a mesh: " + one_line(importer.GetErrorString());
    return false;
  }
  Solid all;
  size_t other = 0;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
    const aiMesh* mesh = scene->mMeshes[m];
    const uint32_t base = static_cast<uint32_t>(all.vertices.size());
    for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
      const aiVector3D& p = mesh->mVertices[v];
      all.vertices.emplace_back(p.x, p.y, p.z);
    }
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      const aiFace& face = mesh->mFaces[f];
      if (face.mNumIndices != 3) {
        ++other;
        continue;
      }
      for (int k = 0; k < 3; ++k) all.indices.push_back(base + face.mIndices[k]);
    }
  }
  if (all.indices.empty()) {
    error = where + (other > 0 ? ": has no triangles, only points or lines" : ": has no triangles");
    return false;
  }
  if (all.indices.size() / 3 > kMaxMeshTriangles) {
    error = where + ": has " + std::to_string(all.indices.size() / 3) +
            " triangles; the tool cuts meshes of up to " + std::to_string(kMaxMeshTriangles) +
            ", so simplify it first";
    return false;
  }
  return convex_parts_of(all, where, parts, error);
}

}  // namespace breakables
