#pragma once

// What holds a structure together: the faces that sibling pieces share, and the faces by which
// pieces rest on the ground or on a static object.

#include <vector>

#include "tools/make_breakables/polytope.h"

namespace breakables {

// Two pieces that share a face, and its area in square metres.
struct Bond {
  int a = 0;
  int b = 0;
  double area = 0.0;
};

// A piece that rests on a support, and the area it rests on.
struct Anchor {
  int piece = 0;
  double area = 0.0;
};

// Faces smaller than this (square metres) hold nothing: where a cut only grazes a neighbour.
inline constexpr double kLeastBondArea = 1e-6;

// The area of the faces of `a` and `b` that lie in one plane, facing each other, and overlap:
// 0 for pieces that only meet at an edge or a corner, or not at all.
double shared_area(const Polytope& a, const Polytope& b);

// Every pair of `pieces` that shares a face, each pair once with a < b, in order of a then b.
std::vector<Bond> bonds_between(const std::vector<const Polytope*>& pieces);

// The pieces that rest on one of `supports` (static objects, as convex parts), with the area of
// all they rest on, in piece order.
std::vector<Anchor> anchors_on(const std::vector<const Polytope*>& pieces,
                               const std::vector<Polytope>& supports);

// The ground a structure stands on: everything below y = 0, as far as any prop reaches.
Polytope ground();

}  // namespace breakables
