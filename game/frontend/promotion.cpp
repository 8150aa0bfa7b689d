#include "game/frontend/promotion.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/platform/platform.h"
#include "game/level/object_switch.h"

namespace game {

// The studio's other games, one per slot; a scene may point the slots elsewhere.
std::vector<std::string> Randomonoff::default_store_pages() {
  return {
      "https://play.google.com/store/apps/details?id=com.ratgame.studio.cheesechase",
      "https://play.google.com/store/apps/details?id=com.ratgame.studio.attictumble",
      "https://play.google.com/store/apps/details?id=com.ratgame.studio.gardenhop",
      "https://play.google.com/store/apps/details?id=com.ratgame.studio.cellarescape",
      "https://play.google.com/store/apps/details?id=com.ratgame.studio.pantryparty",
  };
}

void Randomonoff::describe(engine::TypeBuilder<Randomonoff>& t) {
  t.field("ads", &Randomonoff::ads)
      .field("store_pages", &Randomonoff::store_pages)
      .op("adchange", &Randomonoff::adchange)
      .op("AdsButton", &Randomonoff::AdsButton);
}

// A scene's slot list is checked once, so a mistyped address is named where it was written
// rather than when a player taps it.
void Randomonoff::OnLoad() {
  if (store_pages.size() != kSlotCount) {
    engine::log_line("Randomonoff on \"" + object().name() + "\": store_pages holds " +
                     std::to_string(store_pages.size()) + " addresses, one per slot 0 to " +
                     std::to_string(kSlotCount - 1) + " expected");
  }
  for (size_t i = 0; i < store_pages.size(); ++i) {
    if (!engine::Platform::is_openable_url(store_pages[i])) {
      engine::log_line("Randomonoff on \"" + object().name() + "\": store_pages[" +
                       std::to_string(i) + "] \"" + store_pages[i] +
                       "\" is not an http or https address; that slot opens nothing");
    }
  }
}

void Randomonoff::OnBegin() {
  invoke_repeating("adchange", kFirstChange, kChangeInterval);
}

// Every panel takes its turn, the last one too: each is a game we want seen.
void Randomonoff::adchange() {
  if (ads.empty()) return;
  check = world().random().range(0, static_cast<int>(ads.size()));
  for (size_t i = 0; i < ads.size(); ++i) activate(ads[i], static_cast<size_t>(check) == i);
}

void Randomonoff::AdsButton(int count) {
  if (count < 0 || count >= kSlotCount) return;
  if (static_cast<size_t>(count) >= store_pages.size()) {
    engine::log_line("Randomonoff on \"" + object().name() + "\": slot " + std::to_string(count) +
                     " has no store page");
    return;
  }
  // open_url refuses, and logs, anything but an http or https address.
  world().platform().open_url(store_pages[count]);
}

}  // namespace game
