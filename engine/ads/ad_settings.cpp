/*
 * Publishes the loaded flags and request counters by name. Advertising reads the flags to decide a
 * request and raises the matching counters afterwards, so flags flow in and counts flow out.
 */
#include "engine/ads/ad_settings.h"

namespace engine {

void AdSettings::describe(TypeBuilder<AdSettings>& t) {
  t.field("banner_loaded", &AdSettings::banner_loaded)
      .field("interstitial_loaded", &AdSettings::interstitial_loaded)
      .field("rewarded_loaded", &AdSettings::rewarded_loaded)
      .field("banner_requests", &AdSettings::banner_requests)
      .field("interstitial_requests", &AdSettings::interstitial_requests)
      .field("rewarded_requests", &AdSettings::rewarded_requests)
      .field("banners_shown", &AdSettings::banners_shown)
      .field("interstitials_shown", &AdSettings::interstitials_shown)
      .field("rewarded_shown", &AdSettings::rewarded_shown);
}

}  // namespace engine
