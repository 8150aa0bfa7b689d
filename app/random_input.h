#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace engine {
class Button;
}

namespace app {

// A player who presses anything at random (--random-input): the stick pushed in random
// directions for random times, keys and named buttons, and taps, presses and releases on
// whichever buttons can be used at that moment. The sanitizer pass plays every scene this way
// for 100,000 frames: whatever the input, nothing may crash or trip a sanitizer. The same seed
// plays the same game.
class RandomInput {
 public:
  explicit RandomInput(uint64_t seed) : random_(seed) {}

  // The input for the next frame.
  void before_frame(engine::World& world);

  // "random input: 100000 frames, 812 taps, ... 14 scene loads"
  std::string summary() const;

 private:
  void steer(engine::World& world);
  void use_a_button(engine::World& world);

  std::mt19937_64 random_;
  std::vector<engine::Button*> found_;  // both reused at every tap
  std::vector<engine::Button*> usable_;
  uint64_t frames_ = 0;
  double stick_until_ = 0.0;
  uint64_t taps_ = 0, holds_ = 0, keys_ = 0, named_ = 0, stick_moves_ = 0, scene_loads_ = 0;
  std::string last_scene_;
};

}  // namespace app
