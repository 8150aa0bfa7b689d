#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/world.h"

namespace engine {

enum class AdKind : uint8_t { Banner, Interstitial, Rewarded };
inline constexpr int kAdKindCount = 3;
const char* ad_kind_name(AdKind kind);

// One request the game made, and whether an advertisement was there to show.
struct AdRequest {
  AdKind kind = AdKind::Interstitial;
  bool shown = false;
  double game_time = 0.0;
};

// The advertising of one world (world.service<Advertising>()). Requests are fire-and-forget: an
// advertisement shows only when one of its kind is loaded, the caller never waits for it to close
// and learns nothing of how it went. Our version shows a local placeholder and keeps a record of
// every request so that tests and scripts can count them.
//
// Whether each kind is loaded is a setting: the service's own (every kind is loaded until told
// otherwise), overridden by an AdSettings component in the scene when there is one.
class Advertising : public Service {
 public:
  // The record keeps the most recent requests, so that a long session does not grow it forever;
  // the counts cover every request.
  static constexpr size_t kKeptRequests = 256;

  explicit Advertising(World& world);
  static Advertising& of(World& world) { return world.service<Advertising>(); }

  // Each returns whether an advertisement was shown. A banner stays up until hide_banner.
  bool show_banner() { return request(AdKind::Banner); }
  bool show_interstitial() { return request(AdKind::Interstitial); }
  bool show_rewarded() { return request(AdKind::Rewarded); }
  bool request(AdKind kind);
  void hide_banner() { banner_visible_ = false; }
  bool banner_visible() const { return banner_visible_; }

  bool loaded(AdKind kind) const;
  void set_loaded(AdKind kind, bool loaded) { loaded_[index(kind)] = loaded; }

  uint64_t request_count(AdKind kind) const { return requests_[index(kind)]; }
  uint64_t shown_count(AdKind kind) const { return shown_[index(kind)]; }
  // Oldest first.
  const std::vector<AdRequest>& record() const { return record_; }
  void clear_record();

 private:
  static size_t index(AdKind kind) { return static_cast<size_t>(kind); }

  World& world_;
  bool loaded_[kAdKindCount] = {true, true, true};
  uint64_t requests_[kAdKindCount] = {};
  uint64_t shown_[kAdKindCount] = {};
  bool banner_visible_ = false;
  std::vector<AdRequest> record_;
};

}  // namespace engine
