#include "engine/physics/hull_search.h"

#include <immintrin.h>

#include <algorithm>
#include <limits>

namespace engine::physics_detail {

namespace {

// The first of the lanes' leaders that weighs most: the lowest index among the lanes that
// reached the most. A padding copy of point 0 can lead its lane, but then lane 0 reaches as
// much with point 0 itself.
int first_of_furthest(const float* weights, const int* indices, int lanes) {
  int at = indices[0];
  float most = weights[0];
  for (int lane = 1; lane < lanes; ++lane) {
    if (weights[lane] > most || (weights[lane] == most && indices[lane] < at)) {
      most = weights[lane];
      at = indices[lane];
    }
  }
  return at;
}

using Search = int (*)(const PointOctet*, int, const btVector3&);

Search best_search() {
  return has_avx2() ? furthest_point_avx2 : furthest_point_sse2;
}

}  // namespace

void fill_octets(const btAlignedObjectArray<btVector3>& points,
                 btAlignedObjectArray<PointOctet>& out) {
  const int count = points.size();
  out.resize((count + 7) / 8);
  for (int i = 0; i < out.size() * 8; ++i) {
    const btVector3& p = points[i < count ? i : 0];
    PointOctet& o = out[i / 8];
    o.x[i % 8] = p.x();
    o.y[i % 8] = p.y();
    o.z[i % 8] = p.z();
  }
}

bool has_avx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}

int furthest_point(const PointOctet* octets, int count, const btVector3& direction) {
  static const Search search = best_search();
  return search(octets, count, direction);
}

int furthest_point_sse2(const PointOctet* octets, int count, const btVector3& direction) {
  const __m128 dx = _mm_set1_ps(direction.x());
  const __m128 dy = _mm_set1_ps(direction.y());
  const __m128 dz = _mm_set1_ps(direction.z());
  // Each lane keeps the first of its points that weighs most, and point 0 until one does.
  __m128 best = _mm_set1_ps(-std::numeric_limits<float>::infinity());
  __m128i best_index = _mm_setzero_si128();
  __m128i index = _mm_setr_epi32(0, 1, 2, 3);
  const __m128i four = _mm_set1_epi32(4);
  for (int g = 0; g < 2 * count; ++g) {
    const PointOctet& o = octets[g / 2];
    const int half = 4 * (g % 2);
    const __m128 weight = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_load_ps(o.x + half), dx),
                                                _mm_mul_ps(_mm_load_ps(o.y + half), dy)),
                                     _mm_mul_ps(_mm_load_ps(o.z + half), dz));
    const __m128 more = _mm_cmpgt_ps(weight, best);
    const __m128i more_i = _mm_castps_si128(more);
    best = _mm_or_ps(_mm_and_ps(more, weight), _mm_andnot_ps(more, best));
    best_index = _mm_or_si128(_mm_and_si128(more_i, index), _mm_andnot_si128(more_i, best_index));
    index = _mm_add_epi32(index, four);
  }
  alignas(16) float weights[4];
  alignas(16) int indices[4];
  _mm_store_ps(weights, best);
  _mm_store_si128(reinterpret_cast<__m128i*>(indices), best_index);
  return first_of_furthest(weights, indices, 4);
}

__attribute__((target("avx2"))) int furthest_point_avx2(const PointOctet* octets, int count,
                                                        const btVector3& direction) {
  const __m256 dx = _mm256_set1_ps(direction.x());
  const __m256 dy = _mm256_set1_ps(direction.y());
  const __m256 dz = _mm256_set1_ps(direction.z());
  __m256 best = _mm256_set1_ps(-std::numeric_limits<float>::infinity());
  __m256 best_index = _mm256_castsi256_ps(_mm256_setzero_si256());
  __m256i index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i eight = _mm256_set1_epi32(8);
  for (int g = 0; g < count; ++g) {
    const PointOctet& o = octets[g];
    // Multiplied and added apart (no fused multiply-add), as Bullet's search rounds.
    const __m256 weight = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(o.x), dx),
                                                      _mm256_mul_ps(_mm256_loadu_ps(o.y), dy)),
                                        _mm256_mul_ps(_mm256_loadu_ps(o.z), dz));
    const __m256 more = _mm256_cmp_ps(weight, best, _CMP_GT_OQ);
    best = _mm256_blendv_ps(best, weight, more);
    best_index = _mm256_blendv_ps(best_index, _mm256_castsi256_ps(index), more);
    index = _mm256_add_epi32(index, eight);
  }
  // The first of the lanes' leaders that weighs most, without leaving the registers: the most
  // any lane reached, then the lowest index among the lanes that reached it. (Stored and
  // compared lane by lane, this took as long as the search of a small hull itself.)
  __m256 most = _mm256_max_ps(best, _mm256_permute2f128_ps(best, best, 1));
  most = _mm256_max_ps(most, _mm256_shuffle_ps(most, most, _MM_SHUFFLE(1, 0, 3, 2)));
  most = _mm256_max_ps(most, _mm256_shuffle_ps(most, most, _MM_SHUFFLE(2, 3, 0, 1)));
  const __m256 leads = _mm256_cmp_ps(best, most, _CMP_EQ_OQ);
  __m256i first = _mm256_castps_si256(_mm256_blendv_ps(
      _mm256_castsi256_ps(_mm256_set1_epi32(std::numeric_limits<int>::max())), best_index, leads));
  first = _mm256_min_epi32(first, _mm256_permute2x128_si256(first, first, 1));
  first = _mm256_min_epi32(first, _mm256_shuffle_epi32(first, _MM_SHUFFLE(1, 0, 3, 2)));
  first = _mm256_min_epi32(first, _mm256_shuffle_epi32(first, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm256_cvtsi256_si32(first);
}

void turned_bounds(const PointOctet* octets, int count, const btMatrix3x3& basis,
                   const btVector3& scaling, btVector3& lo, btVector3& hi) {
  const __m128 sx = _mm_set1_ps(scaling.x());
  const __m128 sy = _mm_set1_ps(scaling.y());
  const __m128 sz = _mm_set1_ps(scaling.z());
  __m128 row[3][3];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) row[r][c] = _mm_set1_ps(basis[r][c]);
  }
  __m128 least[3];
  __m128 most[3];
  for (int r = 0; r < 3; ++r) {
    least[r] = _mm_set1_ps(BT_LARGE_FLOAT);
    most[r] = _mm_set1_ps(-BT_LARGE_FLOAT);
  }
  for (int g = 0; g < 2 * count; ++g) {
    const PointOctet& o = octets[g / 2];
    const int half = 4 * (g % 2);
    const __m128 x = _mm_mul_ps(_mm_load_ps(o.x + half), sx);
    const __m128 y = _mm_mul_ps(_mm_load_ps(o.y + half), sy);
    const __m128 z = _mm_mul_ps(_mm_load_ps(o.z + half), sz);
    for (int r = 0; r < 3; ++r) {
      // Multiplied and added apart, in Bullet's order: (x + y) + z.
      const __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(row[r][0], x), _mm_mul_ps(row[r][1], y)),
                                  _mm_mul_ps(row[r][2], z));
      // The point first, as a walk keeps the bound unless the point is beyond it.
      least[r] = _mm_min_ps(v, least[r]);
      most[r] = _mm_max_ps(v, most[r]);
    }
  }
  alignas(16) float lanes[4];
  float out_lo[3];
  float out_hi[3];
  for (int r = 0; r < 3; ++r) {
    _mm_store_ps(lanes, least[r]);
    out_lo[r] = std::min(std::min(lanes[0], lanes[1]), std::min(lanes[2], lanes[3]));
    _mm_store_ps(lanes, most[r]);
    out_hi[r] = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
  }
  lo.setValue(out_lo[0], out_lo[1], out_lo[2]);
  hi.setValue(out_hi[0], out_hi[1], out_hi[2]);
}

}  // namespace engine::physics_detail
