#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace make_sounds {

// A fixed-seed generator, so that the tool writes the same files on every run.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed ? seed : 1u) {}
  // -1..1
  float next();
  // 0..1
  float unit() { return 0.5f * (next() + 1.0f); }
  float between(float lo, float hi) { return lo + (hi - lo) * unit(); }

 private:
  uint32_t state_;
};

// Mono samples at one rate. A looping track wraps what is added past its end round to its
// start, so that the loop joins without a gap or a click.
class Track {
 public:
  Track(float seconds, int rate, bool loop);

  int rate() const { return rate_; }
  bool loop() const { return loop_; }
  size_t size() const { return samples_.size(); }
  const std::vector<float>& samples() const { return samples_; }
  void add(size_t index, float value);
  size_t at(float seconds) const { return static_cast<size_t>(seconds * rate_ + 0.5f); }

  // Scales the whole track so that its loudest sample is `peak`; a track that does not loop
  // also fades out over its last milliseconds.
  void finish(float peak);

 private:
  std::vector<float> samples_;
  int rate_;
  bool loop_;
};

// A struck resonance: a sine that dies away with time constant `decay` seconds.
void add_mode(Track& t, float start, float hz, float amp, float decay);
// A burst of noise kept between `low_hz` and `high_hz`, dying away with `decay`.
void add_noise(Track& t, Noise& noise, float start, float length, float amp, float decay,
               float low_hz, float high_hz);
// A sine gliding from `from_hz` to `to_hz` over `length`, dying away with `decay`.
void add_sweep(Track& t, float start, float length, float from_hz, float to_hz, float amp,
               float decay);
// A plucked string (a delay line with a damped average), `length` seconds long.
void add_pluck(Track& t, Noise& noise, float start, float hz, float amp, float length);
// A buzzy voice (a sawtooth softened by a low-pass) gliding between two pitches.
void add_buzz(Track& t, float start, float length, float from_hz, float to_hz, float amp,
              float cutoff_hz);

}  // namespace make_sounds
