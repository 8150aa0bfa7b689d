#pragma once

// What the benchmarks of breakable props share: wall-clock timing of a stretch of work, the
// median of such timings, and a registry holding the engine's and the destruction system's
// components (the physics ones once, whichever registered them first).

#include <algorithm>
#include <chrono>
#include <vector>

#include "destruction/register_destruction_components.h"
#include "engine/core/registry.h"
#include "engine/physics/physics_components.h"
#include "engine/register_engine_components.h"

namespace bench_support {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

inline double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

inline engine::Registry& destruction_registry() {
  static engine::Registry* r = [] {
    auto* reg = new engine::Registry;
    engine::register_engine_components(*reg);
    if (!reg->find("RigidBody")) engine::register_physics_components(*reg);
    destruction::register_destruction_components(*reg);
    return reg;
  }();
  return *r;
}

}  // namespace bench_support
