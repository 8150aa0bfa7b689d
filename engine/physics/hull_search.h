#pragma once

// The search for a convex hull's furthest point along a direction, the step that every collision
// test between hulls repeats many times (about sixteen times a pair and step in a heap of
// broken pieces). The points are kept eight to a group, coordinate by coordinate, so that the
// search weighs four points at once, or eight where the processor has AVX2.
//
// Every variant finds the point Bullet's own search finds: the first of the furthest, each
// point weighed as x*dx + y*dy + z*dz added left to right, so ties and roundings come out the
// same and bodies move exactly as they do on Bullet's search.
//
// The hull's bounds in a body's frame, worked out at every step for every moving hull, walk the
// same groups four points at a time.

#include <LinearMath/btAlignedObjectArray.h>
#include <LinearMath/btMatrix3x3.h>
#include <LinearMath/btVector3.h>

namespace engine::physics_detail {

// Eight points of a hull. The last group of a hull is filled up with copies of its first point:
// a copy never wins, since the first point itself weighs as much and comes first.
struct alignas(16) PointOctet {
  float x[8];
  float y[8];
  float z[8];
};

// `points` in octets, as above.
void fill_octets(const btAlignedObjectArray<btVector3>& points,
                 btAlignedObjectArray<PointOctet>& out);

// The index of the first point furthest along `direction`, among `count` octets; 0 when no
// point is further than minus infinity (a direction that is not a number), as Bullet falls back
// to. The first picks the fastest variant this processor has.
int furthest_point(const PointOctet* octets, int count, const btVector3& direction);
int furthest_point_sse2(const PointOctet* octets, int count, const btVector3& direction);
int furthest_point_avx2(const PointOctet* octets, int count, const btVector3& direction);
bool has_avx2();

// The least and the most of each coordinate of the octets' points, each scaled by `scaling`
// and turned by `basis`, bit for bit what a walk of the points one by one finds with Bullet's
// own arithmetic (each coordinate a row's x*x + y*y, then + z*z). With no octets, lo stays at
// BT_LARGE_FLOAT and hi at -BT_LARGE_FLOAT.
void turned_bounds(const PointOctet* octets, int count, const btMatrix3x3& basis,
                   const btVector3& scaling, btVector3& lo, btVector3& hi);

}  // namespace engine::physics_detail
