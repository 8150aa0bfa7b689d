#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/registry.h"

namespace engine {
class Object;
class Text;
}  // namespace engine

namespace game {

class menu;

// The rat selection and shop, on the menu camera. The menu enables it only while its shop page
// shows. The player browses the six rats one by one (the camera glides to each rat's
// viewpoint), sees the coin balance and the price of the rat in view, buys a locked rat with
// coins, may ask for a rewarded video, and confirms the rat to play with.
class camera_trns : public engine::Component {
 public:
  std::vector<engine::Handle<engine::Object>> views;
  float transition_speed = 0.0f;  // per second
  engine::Handle<engine::Object> right_but;
  engine::Handle<engine::Object> left_but;
  engine::Handle<engine::Object> not_enough_cash;
  engine::Handle<engine::Object> purchase_;
  engine::Handle<engine::Object> price_;
  engine::Handle<engine::Object> lock_;
  engine::Handle<engine::Object> next_button;
  engine::Handle<engine::Object> current_view;
  engine::Handle<engine::Text> score1;
  engine::Handle<engine::Text> price;

  // The rat in view, 0 to 5. Class-wide: the shop reopens on the rat last viewed while the
  // menu scene stays loaded.
  static inline int32_t numb = 0;

  static constexpr int32_t kRatCount = 6;
  static constexpr int32_t kLastRat = kRatCount - 1;
  static constexpr double kNotEnoughCashSeconds = 2.0;

  // Rat 0 is free; rat i costs i x 500 + 500 coins.
  static constexpr int32_t price_of(int32_t rat) { return rat * 500 + 500; }

  static void describe(engine::TypeBuilder<camera_trns>& t);

 protected:
  void OnLoad() override;
  void OnFrame() override;
  void OnLateFrame() override;

 public:
  void right();
  void left();
  void select();
  void onclick_buy_rat();
  void not_E_cash();
  void RewardVideo();

  // Rat 0 always; another once it has been bought.
  bool usable(int32_t rat) const;

 private:
  menu* main_menu();

  engine::Handle<menu> menu_;
  std::array<std::string, kRatCount> unlock_keys_;  // "unlock_rat" + i, made once
};

}  // namespace game
