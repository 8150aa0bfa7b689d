/*
 * Answers advertisement requests with a local placeholder and counts them. request asks loaded for
 * the answer, which prefers the scene's AdSettings to the service's own flags, then updates the
 * service's totals, the scene's counters and the bounded record.
 */
#include "engine/ads/advertising.h"

#include "engine/ads/ad_settings.h"
#include "engine/core/log.h"

namespace engine {

const char* ad_kind_name(AdKind kind) {
  switch (kind) {
    case AdKind::Banner:
      return "banner";
    case AdKind::Interstitial:
      return "interstitial";
    case AdKind::Rewarded:
      return "rewarded";
  }
  return "advertisement";
}

Advertising::Advertising(World& world) : world_(world) {
  record_.reserve(kKeptRequests);
}

bool Advertising::loaded(AdKind kind) const {
  if (const AdSettings* s = world_.find_single<AdSettings>()) {
    switch (kind) {
      case AdKind::Banner:
        return s->banner_loaded;
      case AdKind::Interstitial:
        return s->interstitial_loaded;
      case AdKind::Rewarded:
        return s->rewarded_loaded;
    }
  }
  // Reached when the scene has no AdSettings; while one is present, set_loaded does not change the
  // answer.
  return loaded_[index(kind)];
}

bool Advertising::request(AdKind kind) {
  AdSettings* settings = world_.find_single<AdSettings>();
  const bool shown = loaded(kind);
  ++requests_[index(kind)];
  if (shown) ++shown_[index(kind)];
  if (settings) {
    const int seen = shown ? 1 : 0;
    switch (kind) {
      case AdKind::Banner:
        ++settings->banner_requests;
        settings->banners_shown += seen;
        break;
      case AdKind::Interstitial:
        ++settings->interstitial_requests;
        settings->interstitials_shown += seen;
        break;
      case AdKind::Rewarded:
        ++settings->rewarded_requests;
        settings->rewarded_shown += seen;
        break;
    }
  }
  // At 256 entries the oldest 128 go, so the record holds 129 after this request.
  if (record_.size() == kKeptRequests) {
    // Dropping the older half at once keeps the cost of a request constant on average.
    record_.erase(record_.begin(), record_.begin() + kKeptRequests / 2);
  }
  record_.push_back({kind, shown, world_.time().game_time});
  // A refused banner request leaves a banner that is already up alone.
  if (kind == AdKind::Banner && shown) banner_visible_ = true;
  if (shown) log_line(std::string("ads: ") + ad_kind_name(kind) + " shown (placeholder)");
  return shown;
}

// The counters in AdSettings, the loaded flags and a visible banner are untouched.
void Advertising::clear_record() {
  record_.clear();
  for (int i = 0; i < kAdKindCount; ++i) {
    requests_[i] = 0;
    shown_[i] = 0;
  }
}

}  // namespace engine
