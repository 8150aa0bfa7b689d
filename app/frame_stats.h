#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

// The wall time of each frame's work, gathered without allocating once made: a fixed histogram
// (hundredths of a millisecond up to 100 ms, whole milliseconds up to 10 s, beyond that one bin)
// and the slowest frame exactly. Frames count from 1.
class FrameStats {
 public:
  FrameStats();
  void add(double seconds);
  int64_t frames() const { return frames_; }
  // The time below which that share of the frames took, to the histogram's precision.
  double percentile_ms(double share) const;
  double max_ms() const { return max_ms_; }
  int64_t max_frame() const { return max_frame_; }
  // "frame-stats: N frames, median X ms, p99 Y ms, max Z ms (frame K)"
  std::string line() const;

 private:
  std::vector<uint32_t> bins_;
  int64_t frames_ = 0;
  double max_ms_ = 0.0;
  int64_t max_frame_ = 0;
};

}  // namespace app
