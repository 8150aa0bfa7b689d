#pragma once

// Checks on meshes as the content files hold them. Corners are written to the micrometre, which
// tilts the plane of a thin triangle by about a micrometre over its height; a check against
// that plane allows for the tilt where it reaches the point being checked.

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "tools/make_breakables/geometry.h"

namespace breakables::test {

// How far `p` stands outside triangle t's plane, and how far a micrometre on each corner may
// move that plane at `p`.
inline void plane_distance(const Solid& s, size_t t, const glm::dvec3& p, double& distance,
                           double& slack) {
  const glm::dvec3& a = s.vertices[s.indices[t]];
  const glm::dvec3& b = s.vertices[s.indices[t + 1]];
  const glm::dvec3& c = s.vertices[s.indices[t + 2]];
  const glm::dvec3 n = glm::cross(b - a, c - a);
  const double longest = std::max({glm::length(b - a), glm::length(c - b), glm::length(a - c)});
  const double twice_area = glm::length(n);
  if (twice_area <= 0.0) {
    distance = -1e300;
    slack = 0.0;
    return;
  }
  distance = glm::dot(n / twice_area, p - a);
  slack = 2e-6 * (1.0 + glm::length(p - a) / (twice_area / longest));
}

// Whether `p` is inside the closed convex mesh by more than `margin` (outside by less than
// -margin when it is negative), give or take the rounding.
inline bool inside(const Solid& s, const glm::dvec3& p, double margin) {
  if (s.indices.empty()) return false;
  for (size_t t = 0; t + 2 < s.indices.size(); t += 3) {
    double distance = 0.0;
    double slack = 0.0;
    plane_distance(s, t, p, distance, slack);
    if (distance >= -margin - (margin > 0.0 ? slack : -slack)) return false;
  }
  return true;
}

// Whether no corner stands outside the plane of any triangle: the mesh is its own hull.
inline bool convex(const Solid& s) {
  for (size_t t = 0; t + 2 < s.indices.size(); t += 3) {
    for (const glm::dvec3& v : s.vertices) {
      double distance = 0.0;
      double slack = 0.0;
      plane_distance(s, t, v, distance, slack);
      if (distance > 1e-5 + slack) return false;
    }
  }
  return true;
}

}  // namespace breakables::test
