#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/registry.h"

namespace engine {
class Object;
}

namespace game {

// Promotion of the studio's other games: one panel of `ads` shows at a time, a new one every
// few seconds, and a panel's control opens that game's store page.
class Randomonoff : public engine::Component {
 public:
  std::vector<engine::Handle<engine::Object>> ads;
  // The store page of each promotion slot (0 to 4); only http and https addresses open.
  std::vector<std::string> store_pages = default_store_pages();

  static constexpr int32_t kSlotCount = 5;
  static constexpr double kFirstChange = 0.5;
  static constexpr double kChangeInterval = 3.0;

  static std::vector<std::string> default_store_pages();
  static void describe(engine::TypeBuilder<Randomonoff>& t);

  int32_t shown_panel() const { return check; }

 protected:
  void OnLoad() override;
  void OnBegin() override;

 public:
  void adchange();
  void AdsButton(int count);

 private:
  int32_t check = 0;
};

}  // namespace game
