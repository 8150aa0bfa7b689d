/*
 * Builds sounds by mixing layers into a Track: each add_ function renders one layer sample by
 * sample and sums it in from the index that Track::at gives for its start time. Sums are not
 * limited along the way, so amplitudes only set the balance between layers until finish scales the
 * result, which therefore belongs after the last layer. Noise layers and plucks advance the
 * generator they are given, so reordering calls that share one changes the samples.
 */
#include "tools/make_sounds/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace make_sounds {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr float kAttack = 0.001f;
constexpr float kFadeOut = 0.006f;

// The coefficient of a one-pole low-pass at `hz`.
float one_pole(float hz, int rate) {
  // At 1000 Hz and a rate of 22050 this is about 0.25; 0 Hz gives 0, which freezes the filter at
  // its starting value.
  return 1.0f - static_cast<float>(std::exp(-kTwoPi * hz / rate));
}

// Attack ramp and exponential decay, the shape of every struck sound here.
float strike(float t, float decay) {
  // Zero at t = 0, so a layer starts without a click. decay must be above zero.
  return std::min(1.0f, t / kAttack) * std::exp(-t / decay);
}

}  // namespace

float Noise::next() {
  // A zero state would stay zero for good, which is why the constructor replaces a zero seed.
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  // The top 24 bits fit a float exactly, giving -1 up to just below 1.
  return static_cast<float>(state_ >> 8) / 8388608.0f - 1.0f;
}

Track::Track(float seconds, int rate, bool loop)
    : samples_(static_cast<size_t>(seconds * rate + 0.5f), 0.0f), rate_(rate), loop_(loop) {}

void Track::add(size_t index, float value) {
  // Guards the modulo below against a length of zero.
  if (samples_.empty()) return;
  if (loop_) {
    samples_[index % samples_.size()] += value;
  } else if (index < samples_.size()) {
    samples_[index] += value;
  }
}

void Track::finish(float peak) {
  float loudest = 0.0f;
  for (float s : samples_) loudest = std::max(loudest, std::fabs(s));
  // A silent track stays silent instead of dividing by zero.
  if (loudest > 0.0f) {
    for (float& s : samples_) s *= peak / loudest;
  }
  // A loop keeps its ends, since fading them would leave a dip at the join.
  if (!loop_) {
    const size_t fade = std::min(samples_.size(), static_cast<size_t>(kFadeOut * rate_));
    for (size_t i = 0; i < fade; ++i) {
      // Counts back from the end, so the very last sample becomes 0.
      samples_[samples_.size() - 1 - i] *= static_cast<float>(i) / fade;
    }
  }
}

void add_mode(Track& t, float start, float hz, float amp, float decay) {
  const size_t first = t.at(start);
  const size_t count = static_cast<size_t>(6.0f * decay * t.rate());  // down by 52 dB
  for (size_t i = 0; i < count; ++i) {
    const float time = static_cast<float>(i) / t.rate();
    t.add(first + i, amp * strike(time, decay) * static_cast<float>(std::sin(kTwoPi * hz * time)));
  }
}

void add_noise(Track& t, Noise& noise, float start, float length, float amp, float decay,
               float low_hz, float high_hz) {
  const size_t first = t.at(start);
  const size_t count = static_cast<size_t>(length * t.rate());
  const float lp = one_pole(high_hz, t.rate());
  const float hp = one_pole(low_hz, t.rate());
  float low = 0.0f;    // the low-passed noise
  float floor = 0.0f;  // what lies below low_hz, taken away
  for (size_t i = 0; i < count; ++i) {
    low += lp * (noise.next() - low);
    // Subtracting this slower filter from the first leaves the band between the two cutoffs.
    floor += hp * (low - floor);
    const float time = static_cast<float>(i) / t.rate();
    const float tail = std::min(1.0f, static_cast<float>(count - i) / (kFadeOut * t.rate()));
    t.add(first + i, amp * strike(time, decay) * tail * (low - floor));
  }
}

void add_sweep(Track& t, float start, float length, float from_hz, float to_hz, float amp,
               float decay) {
  const size_t first = t.at(start);
  const size_t count = static_cast<size_t>(length * t.rate());
  double phase = 0.0;
  for (size_t i = 0; i < count; ++i) {
    const float time = static_cast<float>(i) / t.rate();
    // Equal times give equal ratios: 800 to 200 Hz passes 400 Hz halfway. Neither pitch may be
    // zero.
    const float hz = from_hz * std::pow(to_hz / from_hz, time / length);
    const float tail = std::min(1.0f, static_cast<float>(count - i) / (kFadeOut * t.rate()));
    t.add(first + i, amp * strike(time, decay) * tail * static_cast<float>(std::sin(phase)));
    // Summing the phase keeps the wave continuous while the pitch moves.
    phase = std::fmod(phase + kTwoPi * hz / t.rate(), kTwoPi);
  }
}

void add_pluck(Track& t, Noise& noise, float start, float hz, float amp, float length) {
  // 440 Hz at 22050 gives a 50-sample line. The minimum of 2 keeps the two averaged samples
  // distinct.
  const size_t period = std::max<size_t>(2, static_cast<size_t>(t.rate() / hz + 0.5f));
  std::vector<float> line(period);
  // A softened noise burst fills the string: a bright pick without a harsh top.
  float soft = 0.0f;
  for (float& s : line) {
    soft += 0.5f * (noise.next() - soft);
    s = soft;
  }
  const size_t first = t.at(start);
  const size_t count = static_cast<size_t>(length * t.rate());
  size_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t next = (at + 1) % period;
    const float out = line[at];
    // Averaging neighbours on each pass dulls high harmonics first, and 0.996 drains the rest.
    line[at] = 0.996f * 0.5f * (line[at] + line[next]);
    at = next;
    const float tail = std::min(1.0f, static_cast<float>(count - i) / (0.05f * t.rate()));
    t.add(first + i, amp * tail * out);
  }
}

void add_buzz(Track& t, float start, float length, float from_hz, float to_hz, float amp,
              float cutoff_hz) {
  const size_t first = t.at(start);
  const size_t count = static_cast<size_t>(length * t.rate());
  const float lp = one_pole(cutoff_hz, t.rate());
  double phase = 0.0;  // 0..1
  float low = 0.0f;
  for (size_t i = 0; i < count; ++i) {
    // Stays below 1; the envelope peaks near 0.84 at k = 1/12 and falls almost to zero by itself,
    // so no separate tail is applied.
    const float k = static_cast<float>(i) / count;
    const float hz = from_hz + (to_hz - from_hz) * k;
    low += lp * (static_cast<float>(2.0 * phase - 1.0) - low);
    // Rises quickly, then sinks: the shape of a grunt.
    const float env = std::min(1.0f, k * 12.0f) * (1.0f - k) * (1.0f - k);
    t.add(first + i, amp * env * low);
    phase += hz / t.rate();
    // One subtraction is enough while hz stays below the sample rate.
    if (phase >= 1.0) phase -= 1.0;
  }
}

}  // namespace make_sounds
