/*
 * Expands a 64-bit seed into four 32-bit words of state, then steps that state once per draw. A
 * range call takes one draw, except an empty integer range, which takes none, so the sequence of
 * calls decides what a seed yields.
 */
#include "engine/core/random.h"

namespace engine {
namespace {
uint64_t splitmix64(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
uint32_t rotl(uint32_t x, int k) {
  return (x << k) | (x >> (32 - k));
}
}  // namespace

void Random::set_seed(uint64_t seed) {
  uint64_t x = seed;
  const uint64_t a = splitmix64(x);
  const uint64_t b = splitmix64(x);
  s_[0] = static_cast<uint32_t>(a);
  s_[1] = static_cast<uint32_t>(a >> 32);
  s_[2] = static_cast<uint32_t>(b);
  s_[3] = static_cast<uint32_t>(b >> 32);
  // An all-zero state would yield zeros forever, as shifts and xors cannot leave it.
  if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

uint32_t Random::next_u32() {
  const uint32_t result = rotl(s_[1] * 5, 7) * 9;
  const uint32_t t = s_[1] << 9;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 11);
  return result;
}

int Random::range(int min, int max_exclusive) {
  if (max_exclusive <= min) return min;
  // Widened first, since the difference can overflow int. With span 6, a draw of 0x80000000 gives
  // r = 3.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max_exclusive) - min);
  // Multiply-shift keeps the draw unbiased enough for game use and avoids a modulo.
  const uint64_t r = (static_cast<uint64_t>(next_u32()) * span) >> 32;
  return static_cast<int>(min + static_cast<int64_t>(r));
}

float Random::range(float min, float max) {
  // The top 24 bits fit a float exactly; the largest, 16777215, gives unit 1, so max can be
  // reached.
  const float unit = static_cast<float>(next_u32() >> 8) * (1.0f / 16777215.0f);
  return min + (max - min) * unit;
}

}  // namespace engine
