#pragma once

#include <cstdint>

namespace engine {

// The shared random generator. Its own small generator (xoshiro128**) rather than the standard
// distributions, so that a seed gives the same draws with every compiler and library.
class Random {
 public:
  explicit Random(uint64_t seed = 1) { set_seed(seed); }
  void set_seed(uint64_t seed);
  uint32_t next_u32();
  // An integer in [min, max_exclusive); min when the range is empty.
  int range(int min, int max_exclusive);
  // A float in [min, max].
  float range(float min, float max);
  float value() { return range(0.0f, 1.0f); }

 private:
  uint32_t s_[4];
};

}  // namespace engine
