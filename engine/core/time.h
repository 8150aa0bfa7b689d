#pragma once

#include <cstdint>

namespace engine {

// The clocks of one world. Game time advances by the frame time; physics steps consume it in
// fixed steps. Real time since start is unscaled.
struct Time {
  static constexpr float kPhysicsStep = 0.02f;
  static constexpr double kMaxRealStep = 0.1;  // a stall must not explode the physics

  double game_time = 0.0;
  float frame_time = 0.0f;
  float time_scale = 1.0f;
  double real_time = 0.0;
  double physics_time = 0.0;
  double physics_accumulator = 0.0;  // game time not yet consumed by physics steps
  uint64_t frame_count = 0;
  bool in_physics_step = false;

  // The step a per-second rate should use: the physics step inside physics-step handlers,
  // the frame time everywhere else.
  float delta() const { return in_physics_step ? kPhysicsStep : frame_time; }
};

}  // namespace engine
