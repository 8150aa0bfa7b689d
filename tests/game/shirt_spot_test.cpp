// Shirt spots: the tear control while the rat stands on one, the cloth sound and the swap to a
// torn shirt two seconds into the tear, and the count that the rat's interactions make.

#include <gtest/gtest.h>

#include <string>

#include "engine/physics/rigid_body.h"
#include "game/level/progress_keys.h"
#include "game/player/shirt_spot.h"
#include "level_fixture.h"

namespace game::test {
namespace {

struct ShirtObjects {
  engine::Object* spot = nullptr;
  Replacing_things* swap = nullptr;
  engine::Object* torn = nullptr;
  engine::AudioSource* sound = nullptr;
};

class ShirtSpotTest : public LevelTest {
 protected:
  void start_level(bool sound_on = true) {
    store->set_int(progress::kMainSound, sound_on ? 1 : 0);
    start_scene(2);
    rat = build_rat();
    level = build_level(rat.rat);
    tear = rat.interact->tear_shirt.get();
    tear->add_component<engine::Button>()->on_click.push_back(
        call(*rat.rat, "player_interact", "tears_shirt"));
    frame();
    level.controller->close_first_task();
    frame();
  }

  // A spot with its torn shirt and its sound, where the rat stands unless told otherwise.
  ShirtObjects spot(const std::string& name, engine::Vec3 position = {0, 1, 0}) {
    ShirtObjects s;
    engine::Object& holder = object(name);
    s.sound = holder.add_component<engine::AudioSource>();
    s.sound->play_on_enable = true;
    engine::Sound tear_sound;
    tear_sound.name = "tear_" + name;
    tear_sound.recipe = "noise 0.7";
    tear_sound.length = 0.7f;
    s.sound->clip = &world.assets().add_sound(tear_sound);
    s.sound->set_enabled(false);
    s.sound->volume = 0.5f;
    s.torn = &object("Torn", &holder);
    s.spot = &item("Spot", "Untagged", position);
    s.spot->set_parent(&holder);
    s.swap = s.spot->add_component<Replacing_things>();
    s.swap->replace_shirt = s.torn;
    s.swap->cloth_sound = s.sound;
    return s;
  }

  int shirts() const { return level.controller->shirts_amount; }
  bool tear_shown() const { return tear->active_self(); }

  RatObjects rat;
  LevelObjects level;
  engine::Object* tear = nullptr;
};

TEST_F(ShirtSpotTest, StandingOnASpotOffersTheTearControlAndLeavingHidesIt) {
  start_level();
  ShirtObjects s = spot("Shirt");
  frame();
  EXPECT_FALSE(s.torn->active_self());
  EXPECT_EQ(s.sound->volume, 0.0f);
  frames(2);
  EXPECT_TRUE(tear_shown());
  s.spot->set_position({20, 1, 0});
  frames(2);
  EXPECT_FALSE(tear_shown());
}

// The whole tear: the press, the next stay, the count at two seconds, the swap just after.
TEST_F(ShirtSpotTest, TearingPlaysTheClothSoundAndSwapsToTheTornShirtOnce) {
  start_level(/*sound_on=*/false);  // the cloth sound ignores the sound setting
  ShirtObjects s = spot("Shirt");
  engine::Handle<engine::MapIcon> icon(s.spot->get_component<engine::MapIcon>());
  frames(3);
  ASSERT_TRUE(tear_shown());
  ASSERT_TRUE(click(*tear));
  EXPECT_TRUE(player_interact::tear_cloth);
  frame();
  EXPECT_FALSE(tear_shown());
  EXPECT_TRUE(s.sound->enabled());
  EXPECT_EQ(s.sound->volume, 1.0f);
  EXPECT_TRUE(s.sound->is_playing());
  EXPECT_TRUE(s.swap->tearing());
  EXPECT_TRUE(rat.clips->is_playing("Eat"));

  // Two seconds of tearing: the control stays down, also once the rat's count is in and the
  // tear is over but the spot has not yet gone.
  for (int i = 0; i < 110 && s.spot->active_self(); ++i) {
    frame();
    EXPECT_FALSE(tear_shown()) << "frame " << i;
  }
  EXPECT_EQ(shirts(), 1);
  EXPECT_FALSE(player_interact::tear_cloth);
  EXPECT_FALSE(s.spot->active_self());
  EXPECT_TRUE(s.torn->active_self());
  EXPECT_FALSE(icon.get() && !icon->removed());
  EXPECT_EQ(s.sound->volume, 0.0f);
  EXPECT_FALSE(s.sound->enabled());

  // Swapped for good.
  run_for(3.0);
  EXPECT_FALSE(s.spot->active_self());
  EXPECT_TRUE(s.torn->active_self());
  EXPECT_FALSE(tear_shown());
  EXPECT_EQ(shirts(), 1);
}

TEST_F(ShirtSpotTest, LeavingDuringTheTearStopsNeitherTheSwapNorTheCount) {
  start_level();
  ShirtObjects s = spot("Shirt");
  frames(3);
  ASSERT_TRUE(click(*tear));
  frame();
  s.spot->set_position({20, 1, 0});
  run_for(2.2);
  EXPECT_EQ(shirts(), 1);
  EXPECT_FALSE(s.spot->active_self());
  EXPECT_TRUE(s.torn->active_self());
}

// One press tears one shirt: of two spots under the rat, one swaps with the count and the other
// stays as it is, for a tear of its own.
TEST_F(ShirtSpotTest, OneTearSwapsOneOfTwoSpotsUnderTheRat) {
  start_level();
  ShirtObjects a = spot("ShirtA");
  ShirtObjects b = spot("ShirtB", {0.2f, 1, 0});
  frames(3);
  ASSERT_TRUE(click(*tear));
  run_for(2.2);
  EXPECT_EQ(shirts(), 1);
  EXPECT_NE(a.spot->active_self(), b.spot->active_self());
  EXPECT_NE(a.torn->active_self(), b.torn->active_self());
  ShirtObjects& left = a.spot->active_self() ? a : b;
  EXPECT_FALSE(left.swap->tearing());
  EXPECT_FALSE(left.sound->enabled());
  frames(2);
  ASSERT_TRUE(tear_shown());
  ASSERT_TRUE(click(*tear));
  run_for(2.2);
  EXPECT_EQ(shirts(), 2);
  EXPECT_FALSE(left.spot->active_self());
}

// Run onto the next shirt while the last one is still being torn: it neither swaps nor plays,
// and once the tear is over it offers its own.
TEST_F(ShirtSpotTest, ASpotReachedDuringAnotherTearStaysAsItIsForLater) {
  start_level();
  ShirtObjects a = spot("ShirtA");
  ShirtObjects b = spot("ShirtB", {20, 1, 0});
  frames(3);
  ASSERT_TRUE(click(*tear));
  run_for(0.5);
  a.spot->set_position({-20, 1, 0});  // the rat runs on
  b.spot->set_position({0, 1, 0});
  for (int i = 0; i < 60; ++i) {
    frame();
    ASSERT_FALSE(tear_shown()) << "frame " << i;  // no second tear while one is under way
  }
  EXPECT_FALSE(b.swap->tearing());
  EXPECT_FALSE(b.sound->enabled());
  run_for(2.0);
  EXPECT_EQ(shirts(), 1);
  EXPECT_FALSE(a.spot->active_self());
  EXPECT_TRUE(b.spot->active_self());
  EXPECT_FALSE(b.torn->active_self());
  EXPECT_TRUE(tear_shown());
  ASSERT_TRUE(click(*tear));
  run_for(2.2);
  EXPECT_EQ(shirts(), 2);
  EXPECT_FALSE(b.spot->active_self());
  EXPECT_TRUE(b.torn->active_self());
}

// A finished swap leaves nothing behind that would hide the control of the next spot.
TEST_F(ShirtSpotTest, TheNextSpotKeepsItsTearControlAfterTheLastSwap) {
  start_level();
  ShirtObjects a = spot("ShirtA");
  ShirtObjects b = spot("ShirtB", {20, 1, 0});
  frames(3);
  ASSERT_TRUE(click(*tear));
  run_for(2.2);
  ASSERT_FALSE(a.spot->active_self());
  b.spot->set_position({0, 1, 0});
  frames(2);
  for (int i = 0; i < 150; ++i) {
    frame();
    ASSERT_TRUE(tear_shown()) << "frame " << i;
  }
  ASSERT_TRUE(click(*tear));
  run_for(2.2);
  EXPECT_EQ(shirts(), 2);
  EXPECT_FALSE(b.spot->active_self());
}

TEST_F(ShirtSpotTest, OnlyTheRatWakesASpot) {
  start_level();
  ShirtObjects s = spot("Shirt", {20, 1, 0});
  engine::Object& ball = object("Ball");
  ball.set_position({20, 1, 0});
  ball.add_component<engine::RigidBody>()->use_gravity = false;
  ball.add_component<engine::SphereCollider>()->radius = 0.2f;
  frames(3);
  player_interact::tear_cloth = true;
  frames(3);
  EXPECT_FALSE(s.swap->tearing());
  EXPECT_FALSE(tear_shown());
  player_interact::tear_cloth = false;
}

TEST_F(ShirtSpotTest, ASpotMissingItsShirtOrSoundSaysSoAndStillSwaps) {
  start_level();
  engine::Object& bare = item("Bare", "Untagged");
  auto* swap = bare.add_component<Replacing_things>();
  frames(3);
  EXPECT_TRUE(engine::Log::contains("Replacing_things on \"Bare\""));
  ASSERT_TRUE(click(*tear));
  run_for(2.2);
  EXPECT_FALSE(bare.active_self());
  EXPECT_TRUE(swap->tearing());
  EXPECT_EQ(shirts(), 1);
}

}  // namespace
}  // namespace game::test
