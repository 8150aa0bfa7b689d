/*
 * Measures how much face area convex pieces share, and from that finds which pieces are bonded and
 * which rest on supports. shared_area takes the pairs of faces that lie back to back in one plane,
 * projects both into 2D, clips one by the other and adds up the overlaps. bonds_between and
 * anchors_on run it over their pairs and drop totals below kLeastBondArea.
 */
#include "tools/make_breakables/bonds.h"

#include <algorithm>
#include <cmath>

namespace breakables {
namespace {

// Planes this close (in the cosine of their normals' angle, and in metres) are one.
constexpr double kFacing = 1e-6;
constexpr double kSameOffset = 2e-6;

struct Point2 {
  double x = 0.0;
  double y = 0.0;
};

// Positive when b lies left of the line from o to a, zero on it: (0,0), (1,0), (0,1) gives 1.
double cross(const Point2& o, const Point2& a, const Point2& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Shoelace sum; an empty polygon skips the loop and gives 0.
double area_of(const std::vector<Point2>& polygon) {
  double twice = 0.0;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Point2& p = polygon[i];
    const Point2& q = polygon[(i + 1) % polygon.size()];
    twice += p.x * q.y - q.x * p.y;
  }
  return 0.5 * std::abs(twice);
}

// The part of `subject` inside the convex polygon `clip`, both counter-clockwise.
std::vector<Point2> clipped(std::vector<Point2> subject, const std::vector<Point2>& clip) {
  // Each pass cuts what is left by one edge of clip, keeping its left side, which is the inside
  // only because clip is counter-clockwise.
  for (size_t e = 0; e < clip.size() && !subject.empty(); ++e) {
    const Point2& a = clip[e];
    const Point2& b = clip[(e + 1) % clip.size()];
    std::vector<Point2> kept;
    for (size_t i = 0; i < subject.size(); ++i) {
      const Point2& p = subject[i];
      const Point2& q = subject[(i + 1) % subject.size()];
      const double dp = cross(a, b, p);
      const double dq = cross(a, b, q);
      if (dp >= 0.0) kept.push_back(p);
      if ((dp >= 0.0) != (dq >= 0.0)) {
        // The signs differ here, so the divisor is never zero. Distances 3 and -1 give t = 0.75,
        // three quarters of the way from p to q.
        const double t = dp / (dp - dq);
        kept.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
      }
    }
    subject = std::move(kept);
  }
  return subject;
}

// A face's corners in the plane of `normal`, counter-clockwise seen from the normal's side.
std::vector<Point2> flattened(const Polytope& p, const Face& f, const glm::dvec3& u,
                              const glm::dvec3& v, bool reverse) {
  std::vector<Point2> out;
  for (int c : f.corners) {
    const glm::dvec3& x = p.vertices[static_cast<size_t>(c)];
    out.push_back({glm::dot(x, u), glm::dot(x, v)});
  }
  if (reverse) std::reverse(out.begin(), out.end());
  return out;
}

bool boxes_touch(const Polytope& a, const Polytope& b) {
  glm::dvec3 alo, ahi, blo, bhi;
  a.bounds(alo, ahi);
  b.bounds(blo, bhi);
  // Wider than kSameOffset, so this quick test does not reject faces that shared_area would still
  // count as touching.
  const double pad = 1e-5;
  return alo.x <= bhi.x + pad && blo.x <= ahi.x + pad && alo.y <= bhi.y + pad &&
         blo.y <= ahi.y + pad && alo.z <= bhi.z + pad && blo.z <= ahi.z + pad;
}

}  // namespace

double shared_area(const Polytope& a, const Polytope& b) {
  if (!boxes_touch(a, b)) return 0.0;
  double total = 0.0;
  for (const Face& fa : a.faces) {
    const glm::dvec3& n = fa.plane.normal;
    for (const Face& fb : b.faces) {
      if (glm::dot(n, fb.plane.normal) > -1.0 + kFacing) continue;
      // Facing planes: a's is n.x <= d, b's is -n.x <= -d when they are one.
      if (std::abs(fa.plane.offset + fb.plane.offset) > kSameOffset) continue;
      // The helper axis must not be parallel to n, or the cross product would be zero and could
      // not be normalized.
      const glm::dvec3 u = glm::normalize(std::abs(n.x) < 0.9 ? glm::cross(n, glm::dvec3(1, 0, 0))
                                                              : glm::cross(n, glm::dvec3(0, 1, 0)));
      const glm::dvec3 v = glm::cross(n, u);
      // Both counter-clockwise seen along n: b's face is wound the other way round its own normal.
      const std::vector<Point2> mine = flattened(a, fa, u, v, false);
      const std::vector<Point2> theirs = flattened(b, fb, u, v, true);
      total += area_of(clipped(mine, theirs));
    }
  }
  return total;
}

// The indices are places in pieces, so callers must keep that order to read them back.
std::vector<Bond> bonds_between(const std::vector<const Polytope*>& pieces) {
  std::vector<Bond> out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    for (size_t j = i + 1; j < pieces.size(); ++j) {
      const double area = shared_area(*pieces[i], *pieces[j]);
      if (area >= kLeastBondArea) out.push_back({static_cast<int>(i), static_cast<int>(j), area});
    }
  }
  return out;
}

std::vector<Anchor> anchors_on(const std::vector<const Polytope*>& pieces,
                               const std::vector<Polytope>& supports) {
  std::vector<Anchor> out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    // Summed before the threshold: 0.6e-6 on each of two supports makes 1.2e-6, enough for an
    // anchor.
    double area = 0.0;
    for (const Polytope& s : supports) area += shared_area(*pieces[i], s);
    if (area >= kLeastBondArea) out.push_back({static_cast<int>(i), area});
  }
  return out;
}

Polytope ground() {
  // Pieces rest on the top face at y = 0, so only a downward face at that height is anchored.
  constexpr double kFar = 1000.0;
  const std::optional<Polytope> p =
      polytope_of_solid(box_solid(glm::dvec3(-kFar, -1.0, -kFar), glm::dvec3(kFar, 0.0, kFar)));
  return p ? *p : Polytope{};
}

}  // namespace breakables
