#include "app/frame_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace app {
namespace {

constexpr int kFineBins = 10000;   // 0.01 ms each, up to 100 ms
constexpr int kCoarseBins = 9900;  // 1 ms each, from 100 ms up to 10 s
constexpr int kBins = kFineBins + kCoarseBins + 1;

int bin_of(double ms) {
  if (!(ms >= 0.0)) return 0;
  if (ms < 100.0) return static_cast<int>(ms * 100.0);
  if (ms < 10000.0) return kFineBins + static_cast<int>(ms - 100.0);
  return kBins - 1;
}

// The middle of a bin.
double ms_of(int bin) {
  if (bin < kFineBins) return (bin + 0.5) / 100.0;
  if (bin < kBins - 1) return 100.0 + (bin - kFineBins) + 0.5;
  return 10000.0;
}

}  // namespace

FrameStats::FrameStats() : bins_(kBins, 0) {}

void FrameStats::add(double seconds) {
  const double ms = seconds * 1e3;
  ++frames_;
  ++bins_[static_cast<size_t>(bin_of(ms))];
  if (ms > max_ms_ || frames_ == 1) {
    max_ms_ = ms;
    max_frame_ = frames_;
  }
}

double FrameStats::percentile_ms(double share) const {
  if (frames_ == 0) return 0.0;
  // The smallest time that at least this share of the frames did not exceed.
  const int64_t rank =
      std::max<int64_t>(1, static_cast<int64_t>(std::ceil(share * static_cast<double>(frames_))));
  int64_t seen = 0;
  for (int b = 0; b < kBins; ++b) {
    seen += bins_[static_cast<size_t>(b)];
    if (seen >= rank) return std::min(ms_of(b), max_ms_);
  }
  return max_ms_;
}

std::string FrameStats::line() const {
  char text[160];
  std::snprintf(text, sizeof text,
                "frame-stats: %lld frames, median %.2f ms, p99 %.2f ms, max %.2f ms (frame %lld)",
                static_cast<long long>(frames_), percentile_ms(0.5), percentile_ms(0.99), max_ms_,
                static_cast<long long>(max_frame_));
  return text;
}

}  // namespace app
