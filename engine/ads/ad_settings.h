#pragma once

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace engine {

// A scene's word on which advertisements are loaded, and a window on the requests for scripts:
// the Advertising service counts here every request made while this component is in the scene,
// so a script reads the requests of the scene it is in.
class AdSettings : public Component {
 public:
  bool banner_loaded = true;
  bool interstitial_loaded = true;
  bool rewarded_loaded = true;

  int banner_requests = 0;
  int interstitial_requests = 0;
  int rewarded_requests = 0;
  int banners_shown = 0;
  int interstitials_shown = 0;
  int rewarded_shown = 0;

  static void describe(TypeBuilder<AdSettings>& t);
};

}  // namespace engine
