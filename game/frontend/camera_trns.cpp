#include "game/frontend/camera_trns.h"

#include <charconv>

#include "engine/ads/advertising.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "game/frontend/menu.h"
#include "game/level/camera_glide.h"
#include "game/level/object_switch.h"
#include "game/level/progress_keys.h"

namespace game {
namespace {

void write_number(const engine::Handle<engine::Text>& text, int32_t value) {
  if (engine::Text* t = text.get()) t->set_number(value);
}

}  // namespace

void camera_trns::describe(engine::TypeBuilder<camera_trns>& t) {
  t.field("views", &camera_trns::views)
      .field("transition_speed", &camera_trns::transition_speed)
      .field("right_but", &camera_trns::right_but)
      .field("left_but", &camera_trns::left_but)
      .field("not_enough_cash", &camera_trns::not_enough_cash)
      .field("purchase_", &camera_trns::purchase_)
      .field("price_", &camera_trns::price_)
      .field("lock_", &camera_trns::lock_)
      .field("next_button", &camera_trns::next_button)
      .field("current_view", &camera_trns::current_view)
      .field("score1", &camera_trns::score1)
      .field("price", &camera_trns::price)
      .static_field("numb", &camera_trns::numb)
      .op("right", &camera_trns::right)
      .op("left", &camera_trns::left)
      .op("select", &camera_trns::select)
      .op("onclick_buy_rat", &camera_trns::onclick_buy_rat)
      .op("not_E_cash", &camera_trns::not_E_cash)
      .op("RewardVideo", &camera_trns::RewardVideo);
}

// --- lifecycle -------------------------------------------------------------------------------

// The shop starts on the first rat when its menu scene loads, not when the rig first begins: it
// begins the frame after the menu enables it, and a tap on a browse control in that frame
// would be undone.
void camera_trns::OnLoad() {
  engine::Advertising::of(world());
  for (int32_t i = 0; i < kRatCount; ++i) unlock_keys_[i] = progress::unlock_rat_key(i);
  current_view = views.empty() ? engine::Handle<engine::Object>() : views[0];
  numb = 0;
}

void camera_trns::OnFrame() {
  write_number(score1, progress::read(world(), progress::kGameScore));
  write_number(price, price_of(numb));
  if (numb >= 0 && static_cast<size_t>(numb) < views.size()) current_view = views[numb];
  activate(left_but, numb != 0);
  activate(right_but, numb != kLastRat);
  const bool locked = !usable(numb);
  activate(purchase_, locked);
  activate(price_, locked);
  activate(lock_, locked);
  activate(next_button, !locked);
}

void camera_trns::OnLateFrame() {
  const engine::Object* target = current_view.get();
  if (target == nullptr) return;
  glide_toward(object(), *target, glide_fraction(world().time().frame_time, transition_speed));
}

// --- operations ------------------------------------------------------------------------------

// The browse controls hide at the ends, but two taps can land before the next frame hides
// them; past the last rat there is nothing to show or to sell.
void camera_trns::right() {
  if (numb < kLastRat) ++numb;
}

void camera_trns::left() {
  if (numb > 0) --numb;
}

// Only a rat the player may use becomes theirs; the confirm control shows for no other.
void camera_trns::select() {
  if (!usable(numb)) {
    engine::log_line("camera_trns: rat " + std::to_string(numb) +
                     " has not been bought; the rat in use stays");
    return;
  }
  if (menu* m = main_menu()) m->menuitem(menu::kMainPage);
  progress::write(world(), progress::kPlayer, numb);
}

void camera_trns::onclick_buy_rat() {
  // Selling a rat the player already has would take the coins for nothing (a second tap before
  // the buy control hides).
  if (numb < 0 || numb > kLastRat || usable(numb)) return;
  const int32_t cost = price_of(numb);
  const int balance = progress::read(world(), progress::kGameScore);
  if (balance < cost) {
    activate(not_enough_cash, true);
    cancel_invoke("not_E_cash");
    invoke("not_E_cash", kNotEnoughCashSeconds);
    return;
  }
  // The rat and the coins reach the disk in the one transaction of this flush, so a game killed
  // right after a purchase keeps both or neither.
  progress::write(world(), unlock_keys_[numb], 1);
  progress::write(world(), progress::kGameScore, balance - cost);
  progress::flush(world());
}

void camera_trns::not_E_cash() {
  activate(not_enough_cash, false);
}

void camera_trns::RewardVideo() {
  engine::Advertising::of(world()).show_rewarded();
}

bool camera_trns::usable(int32_t rat) const {
  if (rat == 0) return true;
  if (rat < 0 || rat > kLastRat) return false;
  return progress::read(world(), unlock_keys_[rat]) == 1;
}

// --- helpers ---------------------------------------------------------------------------------

menu* camera_trns::main_menu() {
  menu* m = menu_.get();
  if (m == nullptr || !m->object().active_in_scene()) {
    m = world().find_single<menu>();
    menu_ = m;
    if (m == nullptr) engine::log_line("camera_trns: no menu in the scene to return to");
  }
  return m;
}

}  // namespace game
