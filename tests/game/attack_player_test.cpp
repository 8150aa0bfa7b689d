// The rat's attack: its rays forward from each origin, what they hurt and what they do not, and
// the clip and sound of every press.

#include <gtest/gtest.h>

#include "npc_fixture.h"

namespace game::test {
namespace {

class PlayerAttackTest : public NpcTest {
 protected:
  // The rat faces +z; three origins across its snout, inside its own capsule.
  void start(bool sound = true) {
    start_level(4, sound);
    rat.clips->clips.push_back(clip("Attack", 1.0f, engine::WrapMode::Loop));
    attack = rat.rat->add_component<PlayerAttack>();
    attack->Attack = clip("Attack", 1.0f, engine::WrapMode::Loop);
    for (float x : {-0.1f, 0.0f, 0.1f}) {
      engine::Object& origin = object("Snout" + std::to_string(x), rat.rat);
      origin.set_local_position({x, 0, 0.1f});
      attack->RayCast.push_back(&origin);
    }
    hit_sound = object("AttackSound").add_component<engine::AudioSource>();
    hit_sound->volume = 1.0f;
    attack->hit_sound = hit_sound;
    frame();
  }
  // An animal in front of the rat that does not walk off or fight back while it is struck.
  AnimalObjects target(float distance) {
    AnimalObjects a = build_animal("Spider", {0, 1, distance});
    a.attack->set_enabled(false);
    a.patrol->set_enabled(false);
    frame();
    return a;
  }

  PlayerAttack* attack = nullptr;
  engine::AudioSource* hit_sound = nullptr;
};

TEST_F(PlayerAttackTest, EachRayThatFirstHitsAnAnimalTakesTen) {
  struct Case {
    const char* name;
    float distance;
    bool wall;
    float health_after;
  };
  const Case cases[] = {
      {"InReach", 1.5f, false, 70.0f},         // three origins on target
      {"TriggerInReach", 4.0f, false, 70.0f},  // its volume reaches to 2.5
      {"OutOfReach", 5.0f, false, 100.0f},     // its volume starts at 3.5, the rays end at 3.1
      {"BehindAWall", 1.5f, true, 100.0f},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Object* wall = nullptr;
    if (c.wall) {
      wall = &object("Wall");
      wall->set_position({0, 1, 0.6f});
      wall->add_component<engine::BoxCollider>()->size = {2, 2, 0.05f};
    }
    AnimalObjects a = target(c.distance);
    attack->OnClickAttack();
    EXPECT_FLOAT_EQ(a.attack->enemyHealth, c.health_after);
    world.destroy(*a.animal);
    if (wall) world.destroy(*wall);
    frame();
  }
}

// An animal within reach but not ahead: the rat turns to it quickly, then the rays go.
TEST_F(PlayerAttackTest, APressTurnsTheRatToTheNearestAnimalWithinReachBeforeTheRays) {
  struct Case {
    const char* name;
    engine::Vec3 at;
  };
  const Case cases[] = {
      {"Right", {1.5f, 1, 0}},
      {"Left", {-2.0f, 1, 0.5f}},
      {"Behind", {0.3f, 1, -1.2f}},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rat.rat->set_euler_angles({0, 0, 0});
    AnimalObjects a = target(0);
    a.animal->set_position(c.at);
    frames(2);
    attack->OnClickAttack();
    EXPECT_FLOAT_EQ(a.attack->enemyHealth, 100.0f);  // still turning
    run_for(0.12);
    EXPECT_FLOAT_EQ(a.attack->enemyHealth, 70.0f);
    engine::Vec3 to_animal = c.at - rat.rat->position();
    to_animal.y = 0;
    EXPECT_GT(glm::dot(rat.rat->forward(), glm::normalize(to_animal)), 0.999f);
    world.destroy(*a.animal);
    frame();
  }
}

TEST_F(PlayerAttackTest, TheTurnGoesToTheNearestLivingAnimalAndOnlyWithinReach) {
  start();
  AnimalObjects near = build_animal("Near", {1.2f, 1, 0});
  AnimalObjects far = build_animal("Far", {-2.0f, 1, 0});
  AnimalObjects out = build_animal("Out", {0, 1, -4.0f});
  AnimalObjects dying = build_animal("Dying", {0, 1, -0.9f});
  for (AnimalObjects* a : {&near, &far, &out, &dying}) {
    a->attack->set_enabled(false);
    a->patrol->set_enabled(false);
  }
  dying.attack->enemyHealth = Animal_attack::kDyingHealth;
  frames(2);
  attack->OnClickAttack();
  run_for(0.12);
  EXPECT_FLOAT_EQ(near.attack->enemyHealth, 70.0f);
  EXPECT_FLOAT_EQ(far.attack->enemyHealth, 100.0f);
  world.destroy(*near.animal);
  frame();
  attack->OnClickAttack();
  run_for(0.12);
  EXPECT_FLOAT_EQ(far.attack->enemyHealth, 70.0f);
  world.destroy(*far.animal);
  frame();
  // Only one out of reach is left: the rays go where the rat faces, at once.
  const engine::Vec3 facing = rat.rat->forward();
  attack->OnClickAttack();
  frame();
  EXPECT_EQ(rat.rat->forward(), facing);
  EXPECT_FLOAT_EQ(out.attack->enemyHealth, 100.0f);
}

// Presses at a person's pace, the animal fighting back: nine strikes bring it down.
TEST_F(PlayerAttackTest, PressesAFewTenthsApartKillAnAnimalBesideTheRat) {
  start();
  AnimalObjects a = build_animal("Spider", {1.0f, 1, 0.4f});
  frame();
  int presses = 0;
  while (!a.attack->dying() && presses < 12) {
    attack->OnClickAttack();
    ++presses;
    run_for(0.16);
  }
  EXPECT_TRUE(a.attack->dying());
  EXPECT_LE(presses, 4);
}

TEST_F(PlayerAttackTest, APressPlaysTheClipAndTheSoundWhateverTheSoundSetting) {
  for (bool sound : {true, false}) {
    SCOPED_TRACE(sound);
    start(sound);
    attack->OnClickAttack();  // nothing in reach
    EXPECT_TRUE(rat.clips->is_playing("Attack"));
    EXPECT_TRUE(hit_sound->enabled());
    EXPECT_EQ(hit_sound->volume, 1.0f);
    run_for(0.5);
    attack->OnClickAttack();  // a second press before the first sound is cut
    run_for(0.56);
    // Cut 1 s after the first press.
    EXPECT_EQ(hit_sound->volume, 0.0f);
    EXPECT_FALSE(hit_sound->enabled());
    // The clip plays once.
    run_for(1.0);
    EXPECT_FALSE(rat.clips->is_playing("Attack"));
  }
}

TEST_F(PlayerAttackTest, WithoutRayOriginsAPressOnlyPlaysTheClipAndTheSound) {
  start();
  attack->RayCast.clear();
  AnimalObjects a = target(1.5f);
  attack->OnClickAttack();
  EXPECT_TRUE(rat.clips->is_playing("Attack"));
  EXPECT_EQ(hit_sound->volume, 1.0f);
  EXPECT_FLOAT_EQ(a.attack->enemyHealth, 100.0f);
}

TEST_F(PlayerAttackTest, TheAttackControlRunsItAndNinePressesStartTheAnimalsDeath) {
  start();
  engine::Object& control = object("AttackButton");
  control.add_component<engine::Button>()->on_click.push_back(
      call(*rat.rat, "PlayerAttack", "OnClickAttack"));
  attack->RayCast.resize(1);
  AnimalObjects a = build_animal("Spider", {0, 1, 1.5f});
  frame();
  for (int press = 0; press < 9; ++press) {
    ASSERT_TRUE(click(control));
    frame();
  }
  EXPECT_FLOAT_EQ(a.attack->enemyHealth, 10.0f);
  EXPECT_TRUE(a.attack->dying());
  EXPECT_TRUE(a.clips->is_playing("spider_death"));
}

}  // namespace
}  // namespace game::test
