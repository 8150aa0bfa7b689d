// The rat's interactions in a real world: trigger volumes reported by the physics, the context
// controls pressed as a player presses them, and the level controller counting.

#include <gtest/gtest.h>

#include "game/level/progress_keys.h"
#include "level_fixture.h"

namespace game::test {
namespace {

class PlayerInteractTest : public LevelTest {
 protected:
  // A new volume is built at the next physics step and reported from the one after.
  void walk_in() { frames(2); }
  void start_level(int build_index, bool sound = true) {
    store->set_int(progress::kMainSound, sound ? 1 : 0);
    start_scene(build_index);
    rat = build_rat();
    level = build_level(rat.rat);
    frame();
    level.controller->close_first_task();
    frame();
  }
  int burgers() const { return level.controller->burgers_amount; }

  RatObjects rat;
  LevelObjects level;
};

// A typical burger event, three times over, up to the clear of level 1.
TEST_F(PlayerInteractTest, BurgerEventFromTheTriggerToTheClear) {
  start_level(1);
  player_interact& p = *rat.interact;
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    engine::Object& burger = item("Burger" + std::to_string(n), "burger");
    engine::Handle<engine::Object> burger_handle(&burger);
    engine::Handle<engine::MapIcon> icon(burger.get_component<engine::MapIcon>());
    walk_in();
    // 1. Standing in the burger's volume offers the pick control.
    EXPECT_TRUE(rat.pick_burger->active_self());
    EXPECT_TRUE(burger_handle);

    // 2. Picking: the carried flag and the pick state; the next physics step takes the burger.
    ASSERT_TRUE(press(*rat.pick_burger));
    EXPECT_EQ(p.burger, 1);
    EXPECT_EQ(p.picks_count, player_interact::kPickUnderWay);
    frame();
    EXPECT_FALSE(burger_handle);
    EXPECT_FALSE(icon);
    ASSERT_TRUE(release(*rat.pick_burger));
    EXPECT_EQ(p.picks_count, player_interact::kPickFinished);
    EXPECT_FALSE(rat.pick_burger->active_self());

    // 3. The burger shows in the mouth with the eat control; eating starts the eat clip.
    frame();
    EXPECT_TRUE(rat.mouth_burger->active_self());
    ASSERT_TRUE(rat.eat_burger->active_self());
    ASSERT_TRUE(click(*rat.eat_burger));
    EXPECT_TRUE(player_interact::eatbool);
    EXPECT_EQ(p.picks_count, 0);
    EXPECT_FALSE(rat.eat_burger->active_self());
    frame();
    EXPECT_TRUE(rat.clips->is_playing("Eat"));

    // 4. A second later the burger is counted.
    run_for(0.9);
    EXPECT_EQ(burgers(), n - 1);
    run_for(0.2);
    EXPECT_FALSE(player_interact::eatbool);
    EXPECT_EQ(p.burger, 0);
    EXPECT_FALSE(rat.mouth_burger->active_self());
    EXPECT_EQ(rat.mouth_burger->local_scale(), engine::Vec3(0.5f));
    if (n < 3) {
      EXPECT_EQ(burgers(), n);
      EXPECT_EQ(level.controller->number, gameplay::kPlaying);
    }
  }
  // 5. The third burger clears level 1 at once: reward, unlock key, interstitial.
  EXPECT_EQ(level.controller->number, gameplay::kCleared);
  EXPECT_EQ(store->get_int(progress::kGameScore), 200);
  EXPECT_EQ(store->get_int("Lock1"), 1);
  EXPECT_TRUE(level.pages[gameplay::kCleared]->active_self());
}

TEST_F(PlayerInteractTest, LeavingAnItemUntakenHidesItsPickControl) {
  start_level(1);
  engine::Object& apple = item("Apple", "apple");
  walk_in();
  EXPECT_TRUE(rat.pick_apple->active_self());
  apple.set_position({20, 1, 0});
  frames(2);
  EXPECT_FALSE(rat.pick_apple->active_self());
  EXPECT_EQ(rat.interact->apple, 0);
}

// One pick takes one item, of the kind picked, whatever else the rat stands in.
TEST_F(PlayerInteractTest, OnePickTakesOneItemOfItsKind) {
  start_level(3);
  engine::Handle<engine::Object> burger_a(&item("BurgerA", "burger"));
  engine::Handle<engine::Object> burger_b(&item("BurgerB", "burger", {0.2f, 1, 0}));
  engine::Handle<engine::Object> apple(&item("Apple", "apple"));
  walk_in();
  rat.interact->picked();
  frames(3);
  EXPECT_NE(static_cast<bool>(burger_a), static_cast<bool>(burger_b));
  EXPECT_TRUE(apple);
  EXPECT_EQ(rat.interact->burger, 1);
  EXPECT_EQ(rat.interact->apple, 0);
  rat.interact->picked_off();

  // The apple control picks the apple.
  rat.interact->picked_apple();
  frame();
  EXPECT_FALSE(apple);
  EXPECT_EQ(rat.interact->apple, 1);
}

// Holding the pick control while walking on: the burger in the mouth is the one picked, and the
// next burger on the way stays where it is until the first is eaten.
TEST_F(PlayerInteractTest, HoldingThePickWhileWalkingOnTakesNoSecondBurger) {
  start_level(1);
  engine::Handle<engine::Object> first(&item("Burger1", "burger"));
  engine::Handle<engine::Object> second(&item("Burger2", "burger", {20, 1, 0}));
  walk_in();
  ASSERT_TRUE(press(*rat.pick_burger));
  frame();
  EXPECT_FALSE(first);
  second->set_position({0, 1, 0});  // the rat walks into the next, the control still held
  frames(5);
  EXPECT_TRUE(second);
  ASSERT_TRUE(release(*rat.pick_burger));
  frame();
  // With a burger in the mouth the next one offers no pick, and a press takes nothing.
  EXPECT_FALSE(rat.pick_burger->active_self());
  rat.interact->picked();
  frames(3);
  EXPECT_TRUE(second);
  rat.interact->picked_off();

  ASSERT_TRUE(click(*rat.eat_burger));
  run_for(1.1);
  EXPECT_EQ(burgers(), 1);
  // Eaten: the next one is offered and taken.
  frames(2);
  ASSERT_TRUE(rat.pick_burger->active_self());
  ASSERT_TRUE(press(*rat.pick_burger));
  frame();
  EXPECT_FALSE(second);
  ASSERT_TRUE(release(*rat.pick_burger));
  frame();
  ASSERT_TRUE(click(*rat.eat_burger));
  run_for(1.1);
  EXPECT_EQ(burgers(), 2);
}

// Level 8: burgers are offered only to a rat that has drunk enough; burgeR_ins items always.
TEST_F(PlayerInteractTest, ThirstyRatCannotTakeBurgersInLevelEight) {
  start_level(8);
  engine::Handle<engine::Object> burger(&item("Burger", "burger"));
  walk_in();
  EXPECT_FALSE(rat.pick_burger->active_self());
  rat.interact->picked();
  frames(3);
  EXPECT_TRUE(burger);

  rat.drink->set_fill(0.75f);
  frame();
  EXPECT_FALSE(burger);
  rat.interact->picked_off();
  rat.interact->eat();  // an empty mouth for the next
  run_for(1.1);
  engine::Handle<engine::Object> inside(&item("Inside", "burgeR_ins"));
  rat.drink->set_fill(0.0f);
  rat.interact->picked();
  walk_in();
  EXPECT_FALSE(inside);
}

TEST_F(PlayerInteractTest, OutsideLevelEightBurgersNeedNoDrink) {
  start_level(6);
  engine::Handle<engine::Object> burger(&item("Burger", "burger"));
  walk_in();
  EXPECT_TRUE(rat.pick_burger->active_self());
  rat.interact->picked();
  frame();
  EXPECT_FALSE(burger);
}

// Level 6: a carried burger is eaten only in a hiding place, and counted once.
TEST_F(PlayerInteractTest, LevelSixEatsOnlyInHidingAndCountsEachBurgerOnce) {
  start_level(6);
  player_interact& p = *rat.interact;
  p.picked();
  p.picked_off();
  frame();
  EXPECT_TRUE(rat.mouth_burger->active_self());
  EXPECT_FALSE(rat.eat_burger->active_self());

  engine::Object& hide = item("Cupboard", "hide");
  walk_in();
  EXPECT_EQ(player_interact::hidden, 1);
  EXPECT_TRUE(rat.safe_alert->active_self());
  EXPECT_TRUE(rat.eat_burger->active_self());
  // The apple's eat control has no such rule.
  p.picked_apple();
  frame();
  ASSERT_TRUE(click(*rat.eat_burger));
  // While the burger is being eaten its control stays away, so it cannot be eaten twice.
  for (int i = 0; i < 10; ++i) {
    frame();
    EXPECT_FALSE(rat.eat_burger->active_self());
    EXPECT_FALSE(click(*rat.eat_burger));
  }
  p.eat();  // a second eat while eating does nothing either
  run_for(1.2);
  EXPECT_EQ(burgers(), 1);

  hide.set_position({30, 0, 0});
  frames(2);
  EXPECT_EQ(player_interact::hidden, 0);
  EXPECT_FALSE(rat.safe_alert->active_self());
  // The apple's control still works, outside the hiding place too.
  EXPECT_TRUE(rat.eat_apple->active_self());
}

TEST_F(PlayerInteractTest, EatingOneKindLeavesTheOthersControlWorking) {
  start_level(3);
  player_interact& p = *rat.interact;
  p.picked();
  p.picked_apple();
  p.picked_apple_off();
  frame();
  ASSERT_TRUE(rat.eat_burger->active_self());
  ASSERT_TRUE(rat.eat_apple->active_self());
  ASSERT_TRUE(click(*rat.eat_apple));
  EXPECT_EQ(p.picks_count, 0);
  frame();
  EXPECT_TRUE(rat.eat_burger->active_self());
  ASSERT_TRUE(click(*rat.eat_burger));
  run_for(1.1);
  EXPECT_EQ(level.controller->apple_amount, 1);
  EXPECT_EQ(burgers(), 1);
}

// Drinking fills the bar at a quarter a second; in levels 7 and 8 it empties the water.
TEST_F(PlayerInteractTest, DrinkingFillsTheBarAndShrinksWaterOnlyWhereItShould) {
  struct Case {
    int build_index;
    bool shrinks;
  };
  for (const Case c : {Case{7, true}, Case{8, true}, Case{5, false}}) {
    SCOPED_TRACE(c.build_index);
    start_level(c.build_index);
    engine::Object& water = item("Water", "water");
    water.set_local_scale({1.0f, 1.0f, 2.0f});
    engine::Handle<engine::Object> water_handle(&water);
    walk_in();
    EXPECT_TRUE(rat.drink->enabled());
    EXPECT_TRUE(rat.drinkbox->active_self());
    EXPECT_TRUE(rat.drink_button->active_self());
    EXPECT_EQ(rat.drink->fill(), 0.0f);

    ASSERT_TRUE(press(*rat.drink_button));
    run_for(2.0);
    EXPECT_NEAR(rat.drink->fill(), 0.5f, 0.02f);
    EXPECT_TRUE(rat.water_sound->enabled());
    EXPECT_EQ(rat.water_sound->volume, 1.0f);
    if (c.shrinks) {
      EXPECT_NEAR(water.local_scale().z, 2.0f - 0.25f * 2.0f, 0.02f);
      EXPECT_NEAR(water.local_scale().x, 1.0f - 0.1f * 2.0f, 0.02f);
    } else {
      EXPECT_EQ(water.local_scale(), engine::Vec3(1.0f, 1.0f, 2.0f));
    }
    run_for(2.1);
    EXPECT_EQ(rat.drink->fill(), 1.0f);
    run_for(4.5);
    EXPECT_EQ(rat.drink->fill(), 1.0f);
    // Water 2.0 deep on z lasts 8 s of drinking where it shrinks.
    EXPECT_EQ(static_cast<bool>(water_handle), !c.shrinks);
    if (c.shrinks) {
      EXPECT_FALSE(rat.drinkbox->active_self());
      EXPECT_FALSE(rat.drink_button->active_self());
      EXPECT_FALSE(rat.water_sound->enabled());
      EXPECT_EQ(rat.water_sound->volume, 0.0f);
    }
    release(*rat.drink_button);
  }
}

TEST_F(PlayerInteractTest, WaterTooSmallIsGoneAtTheFirstStay) {
  start_level(2);
  engine::Object& water = item("Puddle", "water");
  water.set_local_scale({0.5f, 1.0f, 0.009f});
  engine::Handle<engine::Object> handle(&water);
  walk_in();
  EXPECT_FALSE(handle);
  EXPECT_FALSE(rat.drinkbox->active_self());
  EXPECT_FALSE(rat.drink_button->active_self());
}

TEST_F(PlayerInteractTest, LeavingWaterHidesTheControlsButTheSoundGoesOnUntilReleased) {
  start_level(2);
  engine::Object& water = item("Water", "water");
  walk_in();
  press(*rat.drink_button);
  run_for(0.5);
  // The drink control goes with the water's volume; the hold ends when the control hides.
  water.set_position({40, 1, 0});
  frames(2);
  EXPECT_FALSE(rat.drink_button->active_self());
  EXPECT_FALSE(rat.drink->enabled());
  const float drunk = rat.drink->fill();
  run_for(1);
  EXPECT_EQ(rat.drink->fill(), drunk);
  EXPECT_EQ(rat.interact->drinking, 1);
  EXPECT_TRUE(rat.water_sound->enabled());
  rat.interact->drink_water_off();
  EXPECT_FALSE(rat.water_sound->enabled());
}

TEST_F(PlayerInteractTest, PlateCountsOnceAndGlassNever) {
  start_level(5);
  engine::Object& plate = item("Plate", "plate");
  engine::Handle<engine::Object> plate_handle(&plate);
  engine::Handle<engine::MapIcon> icon(plate.get_component<engine::MapIcon>());
  engine::Object& glass = item("Glass", "glass");
  engine::Handle<engine::Object> glass_handle(&glass);
  walk_in();
  EXPECT_EQ(rat.interact->plate, 1);
  EXPECT_FALSE(plate.get_component<engine::SphereCollider>()->is_trigger);
  EXPECT_FALSE(icon);  // off the map at once, while the plate itself stays 2 s
  EXPECT_TRUE(rat.plate_sound->enabled());
  EXPECT_EQ(rat.plate_sound->volume, 1.0f);
  EXPECT_TRUE(rat.glass_sound->enabled());
  run_for(1.5);
  EXPECT_EQ(rat.interact->plate, 1);
  EXPECT_TRUE(plate_handle);
  EXPECT_TRUE(glass_handle);
  EXPECT_TRUE(glass.get_component<engine::SphereCollider>()->is_trigger);
  run_for(0.6);
  EXPECT_FALSE(plate_handle);
  EXPECT_FALSE(glass_handle);
  EXPECT_EQ(rat.plate_sound->volume, 0.0f);
  EXPECT_FALSE(rat.plate_sound->enabled());
  EXPECT_EQ(rat.interact->plate, 1);
  EXPECT_EQ(level.cup_text->text, "1");
}

TEST_F(PlayerInteractTest, EffectsStaySilentWithSoundSwitchedOff) {
  start_level(5, /*sound=*/false);
  item("Plate", "plate");
  walk_in();
  EXPECT_TRUE(rat.plate_sound->enabled());
  EXPECT_EQ(rat.plate_sound->volume, 0.0f);
}

TEST_F(PlayerInteractTest, HitSoundPlaysOnlyWhileHitInPlayWithSoundOn) {
  start_level(1);
  frame();
  EXPECT_EQ(rat.hit_sound->volume, 0.0f);
  rat.hit_indicator->set_active(true);
  frame();
  EXPECT_EQ(rat.hit_sound->volume, 1.0f);
  level.controller->open_task();  // still in play, but held still behind the panel
  frame();
  EXPECT_EQ(rat.hit_sound->volume, 0.0f);
  level.controller->close_task();
  frame();
  EXPECT_EQ(rat.hit_sound->volume, 1.0f);
  level.controller->gameitem(gameplay::kButtonPage);
  frame();
  EXPECT_EQ(rat.hit_sound->volume, 0.0f);
  level.controller->gameitem(gameplay::kPlaying);
  store->set_int(progress::kMainSound, 0);
  frame();
  EXPECT_EQ(rat.hit_sound->volume, 0.0f);
}

TEST_F(PlayerInteractTest, TearingCountsAShirtAfterTwoSeconds) {
  start_level(2);
  rat.interact->tear_shirt.get()->set_active(true);
  rat.interact->tears_shirt();
  EXPECT_TRUE(player_interact::tear_cloth);
  frame();
  rat.interact->tears_shirt();  // a double tap on the control counts the shirt once
  run_for(1.9);
  EXPECT_EQ(level.controller->shirts_amount, 0);
  run_for(0.2);
  EXPECT_FALSE(player_interact::tear_cloth);
  EXPECT_FALSE(rat.interact->tear_shirt->active_self());
  EXPECT_EQ(level.controller->shirts_amount, 1);
  run_for(2.5);
  EXPECT_EQ(level.controller->shirts_amount, 1);

  // The next shirt tears and counts as before.
  rat.interact->tears_shirt();
  run_for(2.1);
  EXPECT_EQ(level.controller->shirts_amount, 2);
}

// An item with no map icon breaks a rule of the scene: it is still taken, and the log names it.
TEST_F(PlayerInteractTest, AnItemWithoutAMapIconIsTakenAndNamedInTheLog) {
  start_level(3);
  engine::Object& apple = object("BareApple");
  apple.set_tag("apple");
  apple.set_position({0, 1, 0});
  auto* volume = apple.add_component<engine::SphereCollider>();
  volume->is_trigger = true;
  volume->radius = 1.0f;
  engine::Handle<engine::Object> handle(&apple);
  item("MarkedApple", "apple", {0.5f, 1, 0});
  walk_in();
  rat.interact->picked_apple();
  frame();
  EXPECT_FALSE(handle);
  int named = 0;
  for (const std::string& line : engine::Log::lines()) {
    if (line.find("no map icon") == std::string::npos) continue;
    ++named;
    EXPECT_NE(line.find("\"BareApple\""), std::string::npos) << line;
    EXPECT_NE(line.find("\"apple\""), std::string::npos) << line;
  }
  EXPECT_EQ(named, 1);
}

TEST_F(PlayerInteractTest, LevelStartResetsTheRatsState) {
  player_interact::hidden = 1;
  player_interact::eatbool = true;
  player_interact::tear_cloth = true;
  start_level(4);
  EXPECT_EQ(player_interact::hidden, 0);
  EXPECT_FALSE(player_interact::eatbool);
  EXPECT_FALSE(player_interact::tear_cloth);
  EXPECT_EQ(rat.health->fill(), 1.0f);
  EXPECT_EQ(rat.drink->fill(), 0.0f);
  EXPECT_FALSE(rat.drink->enabled());
  EXPECT_FALSE(rat.pick_burger->active_self());
  EXPECT_TRUE(rat.pick_apple->active_self());  // left as the scene has it
  EXPECT_EQ(rat.interact->burger_size, engine::Vec3(0.5f));
  EXPECT_EQ(rat.interact->apple_size, engine::Vec3(0.4f));
}

}  // namespace
}  // namespace game::test
