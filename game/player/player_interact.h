#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/registry.h"
#include "game/player/door_controls.h"

namespace engine {
class AudioSource;
class Collider;
class Image;
class Object;
}  // namespace engine

namespace game {

class door_script;
class gameplay;

// The rat's dealings with the house: every physics step the rat spends inside a tagged trigger
// volume it offers or performs an action (pick, eat, drink, knock, hide), through context
// controls it switches on and off. It owns the rat's health and drink bars and counts the
// animals killed and the plates knocked; eaten food and torn shirts are counted on the level
// controller.
class player_interact : public engine::Component {
 public:
  engine::Handle<engine::Object> Pick_burger;
  engine::Handle<engine::Object> Pick_apple;
  engine::Handle<engine::Object> Eat_burger;
  engine::Handle<engine::Object> Eat_apple;
  engine::Handle<engine::Object> mouth_burger;
  engine::Handle<engine::Object> mouth_apple;
  static inline int32_t hidden = 0;  // 1 while the rat is in a hiding place
  engine::Handle<engine::Image> health_bar;
  engine::Handle<engine::AudioSource> hit_sound;
  engine::Handle<engine::AudioSource> plate_sound;
  engine::Handle<engine::AudioSource> glass_sound;
  engine::Handle<engine::AudioSource> water_drink;
  engine::Handle<engine::Object> safe_alert;
  engine::Handle<engine::Object> tear_shirt;
  static inline bool eatbool = false;     // an eating action is in progress
  static inline bool tear_cloth = false;  // a tearing action is in progress
  engine::Handle<engine::Object> open_door;
  engine::Handle<engine::Object> close_door;
  engine::Handle<engine::Object> hitp1;
  engine::Handle<engine::Object> hitp2;
  engine::Handle<engine::Object> hitp3;
  engine::Handle<engine::Object> player_attack;
  int32_t burger = 0;       // 1 while a burger is carried
  int32_t picks_count = 0;  // 0 nothing picked, 1 a pick under way, 3 the pick finished
  int32_t apple = 0;        // 1 while an apple is carried
  int32_t enemy = 0;        // animals killed in this level
  int32_t plate = 0;        // plates knocked in this level
  engine::Handle<engine::Object> drink_but;
  engine::Handle<engine::Image> drink_bar;
  engine::Handle<engine::Object> drinkbox;
  int32_t drinking = 0;  // 1 while the drink control is held
  engine::Vec3 burger_size{1.0f};
  engine::Vec3 apple_size{1.0f};

  static constexpr int32_t kPickUnderWay = 1;
  static constexpr int32_t kPickFinished = 3;
  static constexpr float kDrinkPerSecond = 0.25f;
  static constexpr float kWaterLeft = 0.01f;           // a water below this scale on x or z is gone
  static constexpr float kThirstyBurgerDrink = 0.75f;  // level 8: drink needed to take burgers
  static constexpr float kAttackableHealth = 0.1f;     // an animal at or below it offers no attack
  static constexpr double kEatTime = 1.0;
  static constexpr double kTearTime = 2.0;
  static constexpr double kCrockeryTime = 2.0;

  static void describe(engine::TypeBuilder<player_interact>& t);

 protected:
  void OnBegin() override;
  void OnVolumeStay(engine::Collider& other) override { stay_in(other); }
  void OnVolumeExited(engine::Collider& other) override { leave(other); }
  void OnFrame() override;

 public:
  // The stay and exit steps, public so that a test can drive them without a physics world.
  void stay_in(engine::Collider& other);
  void leave(engine::Collider& other);

  void picked();
  void picked_off();
  void picked_apple();
  void picked_apple_off();
  void eat();
  void eat_apple();
  void eat_destroy();
  void eat_apple_destroy();
  void tears_shirt();
  void tears_shirt_off();
  void plate_vanish();
  void glass_vanish();
  void drink_water();
  void drink_water_off();

  // A shirt spot asks for the tear under way: true for the first to ask, false for every other
  // and when no tear has been started by the control.
  bool claim_tear();

 private:
  void stay_in_water(engine::Object& water);
  void stay_at_enemy(engine::Object& animal);
  enum class Food : uint8_t { Burger, Apple };
  void stay_at_food(engine::Object& item, Food kind, bool may_take);
  void knock_plate(engine::Object& plate_object, engine::Collider& touched);
  void knock_glass(engine::Object& glass);
  void stay_at_door(engine::Object& volume, DoorSide side);
  void leave_door(engine::Object& volume, DoorSide side);
  door_script* door_of(engine::Object& volume);
  void start_pick(Food kind);
  bool pick_held(Food kind) const;
  void consume(engine::Object& item);
  void remove_icon(engine::Object& item);
  void play_effect(const engine::Handle<engine::AudioSource>& source);
  void show_carried_burger();
  void show_carried_apple();
  void report_missing_references() const;
  gameplay* level();

  engine::Handle<gameplay> level_;
  // Between an eat control's press and the count 1 s later: the same food must not be eaten
  // (and counted) twice.
  bool eating_burger_ = false;
  // The pick under way (picks_count 1) and whether it may still take an item.
  Food pick_kind_ = Food::Burger;
  bool pick_open_ = false;
  // Between the tear control's press and the count 2 s later: a second press (a double tap, or
  // two frames before the control hides) must not count the same shirt twice. Kept per rat
  // rather than read from the class-wide flag, which a scene load leaves as it was.
  bool tearing_ = false;
  bool tear_claimed_ = false;  // a spot has taken the tear under way
  bool eating_apple_ = false;
  bool plate_without_sphere_logged_ = false;
  std::vector<engine::Handle<engine::Object>> doorless_logged_;  // door volumes without a door
  std::vector<engine::Handle<engine::Object>> enemy_logged_;     // animals without Animal_attack
};

}  // namespace game
