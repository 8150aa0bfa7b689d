// Hostile animals on the level fixture: what they do at each distance from the rat, the bite and
// what stops it, and their death, counted as a kill two seconds after it starts.

#include <gtest/gtest.h>

#include <cmath>

#include "npc_fixture.h"

namespace game::test {
namespace {

class AnimalTest : public NpcTest {
 protected:
  void SetUp() override { start_level(4); }
};

// The rat stands at (0, 1, 0); each animal stands on its own side of it, at its own distance.
TEST_F(AnimalTest, PatrolsChasesOrAttacksByItsDistanceFromTheRat) {
  struct Case {
    const char* name;
    engine::Vec3 at;
    bool patrolling;
    bool running;
    bool attacking;
  };
  const Case cases[] = {
      {"Far", {0, 1, 8}, true, false, false},
      {"AtActivation", {0, 1, -5}, false, true, false},  // exactly ActivationDistance reacts
      {"Near", {3, 1, 0}, false, true, false},
      {"AtAttack", {-1, 1, 0}, false, false, true},  // exactly attackDist attacks
  };
  std::vector<AnimalObjects> animals;
  for (const Case& c : cases) animals.push_back(build_animal(c.name, c.at));
  frame();
  for (size_t i = 0; i < animals.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const AnimalObjects& a = animals[i];
    EXPECT_EQ(a.patrol->enabled(), cases[i].patrolling);
    EXPECT_EQ(a.clips->is_playing("spider_move"), cases[i].patrolling);
    EXPECT_EQ(a.clips->is_playing("spider_run"), cases[i].running);
    EXPECT_EQ(a.clips->is_playing("spider_attack"), cases[i].attacking);
    EXPECT_EQ(a.body->use_gravity, !cases[i].patrolling);
    EXPECT_EQ(a.attack->localSpeed, cases[i].attacking ? 0.0f : 5.0f);
  }
}

TEST_F(AnimalTest, AChaseClosesTheFrameTimesFractionOfTheGapAndTurnsOnlyAboutTheVertical) {
  AnimalObjects a = build_animal("Spider", {0, 1, 3});
  frame();
  EXPECT_NEAR(a.animal->position().z, 3.0f - 3.0f * 0.02f, 1e-5f);
  const engine::Vec3 angles = a.animal->euler_angles();
  EXPECT_FLOAT_EQ(angles.x, 0.0f);
  EXPECT_FLOAT_EQ(angles.z, 0.0f);
  // Turning toward the rat behind it, a part of the way in one frame.
  const float yaw = std::fabs(engine::wrap_degrees_180(angles.y));
  EXPECT_GT(yaw, 1.0f);
  EXPECT_LT(yaw, 179.0f);
  run_for(1.0);
  EXPECT_NEAR(std::fabs(engine::wrap_degrees_180(a.animal->euler_angles().y)), 180.0f, 0.5f);
  EXPECT_LE(glm::distance(a.animal->position(), rat.rat->position()), 3.0f * 0.98f * 0.98f);
}

TEST_F(AnimalTest, TheBiteTakesAThousandthOfTheBarEachFrameTheClipPlaysAndTheRayReaches) {
  AnimalObjects a = build_animal("Spider", {0, 1, 0.8f});
  frames(30);
  EXPECT_TRUE(a.clips->is_playing("spider_attack"));
  EXPECT_NEAR(health(), 1.0f - 30 * Animal_attack::kBitePerFrame, 1e-5f);
  // The body holds its place while it bites.
  EXPECT_NEAR(a.animal->position().z, 0.8f, 1e-4f);

  // Without the attack clip the ray is not cast.
  const float before = health();
  a.clips->stop("spider_attack");
  a.attack->Attack();
  EXPECT_FLOAT_EQ(health(), before);
}

// A bite shows the rat's hit indicator and, through it, plays the rat's hit sound, as the
// man's hits do; the sound only with the sound setting on.
TEST_F(AnimalTest, ABiteShowsTheHitIndicatorAndPlaysTheHitSoundWithinTheSoundSetting) {
  for (const bool sound : {true, false}) {
    SCOPED_TRACE(sound ? "sound on" : "sound off");
    store->set_int(progress::kMainSound, sound ? 1 : 0);
    rat.rat->set_position({0, 1, 0});
    AnimalObjects a = build_animal(sound ? "Loud" : "Quiet", {0, 1, 0.8f});
    a.attack->hit_alert = rat.hit_indicator;
    frames(5);
    ASSERT_LT(health(), 1.0f);
    EXPECT_TRUE(rat.hit_indicator->active_self());
    EXPECT_EQ(rat.hit_sound->volume, sound ? 1.0f : 0.0f);

    // Out of its reach the bites stop, and so do the indicator and the sound.
    rat.rat->set_position({0, 1, -20});
    frames(2);
    EXPECT_FALSE(rat.hit_indicator->active_self());
    EXPECT_EQ(rat.hit_sound->volume, 0.0f);
    world.destroy(*a.animal);
    frame();
  }
}

// An indicator another attacker shows is left alone by an animal that is not biting.
TEST_F(AnimalTest, AnAnimalThatDoesNotBiteLeavesTheIndicatorAlone) {
  AnimalObjects a = build_animal("Spider", {0, 1, 3});
  a.attack->hit_alert = rat.hit_indicator;
  rat.hit_indicator->set_active(true);  // the man is hitting
  frames(5);
  EXPECT_TRUE(rat.hit_indicator->active_self());
  // A bite that ends with the animal's death takes the indicator down.
  a.animal->set_position({0, 1, 0.8f});
  frames(5);
  a.attack->enemyHealth = Animal_attack::kDyingHealth;
  frames(2);
  EXPECT_FALSE(rat.hit_indicator->active_self());
}

TEST_F(AnimalTest, AWallBetweenTheMouthAndTheRatBlocksTheBite) {
  engine::Object& wall = object("Wall");
  wall.set_position({0, 1, 0.42f});
  wall.add_component<engine::BoxCollider>()->size = {2, 2, 0.04f};
  AnimalObjects a = build_animal("Spider", {0, 1, 0.8f});
  frames(30);
  EXPECT_TRUE(a.clips->is_playing("spider_attack"));
  EXPECT_FLOAT_EQ(health(), 1.0f);
}

// The chase walks through the animal's controller: a wall stops it on its side, a shut door
// keeps it out, and once the door is open it comes through and bites.
TEST_F(AnimalTest, AWallStopsTheChaseAndAShutDoorKeepsTheAnimalOut) {
  for (const bool doorway : {false, true}) {
    SCOPED_TRACE(doorway ? "door" : "wall");
    engine::Object* leaf = wall_across(1.5f, doorway);
    AnimalObjects a = build_animal(doorway ? "DoorSpider" : "WallSpider", {0, 1, 3});
    run_for(3.0);
    EXPECT_TRUE(a.clips->is_playing("spider_run"));
    EXPECT_GT(a.animal->position().z, 1.5f + 0.05f + 0.2f - 0.01f);  // its side at the wall
    EXPECT_FLOAT_EQ(health(), 1.0f);
    if (leaf == nullptr) {
      world.destroy(object_named("Wall"));
      world.destroy(*a.animal);
      frame();
      continue;
    }
    leaf->set_active(false);  // opened
    run_for(3.0);
    EXPECT_LT(a.animal->position().z, 1.0f);
    EXPECT_TRUE(a.clips->is_playing("spider_attack"));
    EXPECT_LT(health(), 1.0f);
  }
}

TEST_F(AnimalTest, AnAnimalWithoutAControllerIsNamedAndStillChases) {
  AnimalObjects a = build_animal("Bare", {0, 1, -3}, /*walker=*/false);
  frames(2);
  EXPECT_TRUE(engine::Log::contains("Animal_attack on \"Bare\": missing a character controller"));
  EXPECT_GT(a.animal->position().z, -3.0f);
}

TEST_F(AnimalTest, DyingStartsAtTenOrLess) {
  struct Case {
    float health;
    bool dying;
  };
  for (const Case c : {Case{10.5f, false}, Case{10.0f, true}, Case{-20.0f, true}}) {
    SCOPED_TRACE(c.health);
    AnimalObjects a = build_animal("Spider" + std::to_string(c.health), {0, 1, 3});
    frame();
    const engine::Vec3 before = a.animal->position();
    a.attack->enemyHealth = c.health;
    frame();
    EXPECT_EQ(a.attack->dying(), c.dying);
    EXPECT_EQ(a.attack->is_invoking("Killed"), c.dying);
    EXPECT_EQ(a.clips->is_playing("spider_death"), c.dying);
    // A dying animal neither chases nor turns.
    EXPECT_EQ(a.animal->position() == before, c.dying);
    world.destroy(*a.animal);
    frame();
  }
}

TEST_F(AnimalTest, NineHitsKillItAndTheKillCountsOnceTwoSecondsLater) {
  AnimalObjects a = build_animal("Spider", {0, 1, 3});
  engine::Handle<engine::Object> spider(a.animal);
  rat.interact->player_attack->set_active(true);
  frame();
  for (int hit = 0; hit < 8; ++hit) a.attack->loose_health(10);
  frame();
  EXPECT_FALSE(a.attack->dying());
  a.attack->loose_health(10);
  EXPECT_FLOAT_EQ(a.attack->enemyHealth, 10.0f);
  frame();
  EXPECT_TRUE(a.attack->dying());
  EXPECT_TRUE(a.clips->is_playing("spider_death"));

  // More hits while it dies change nothing about when, or how often, it counts.
  for (int hit = 0; hit < 5; ++hit) {
    a.attack->loose_health(10);
    run_for(0.3);
  }
  // The death faded the run out; its clip of half a second played once and stays over.
  EXPECT_FALSE(a.clips->is_playing("spider_run"));
  EXPECT_FALSE(a.clips->is_playing("spider_death"));
  run_for(0.4);  // 1.9 s since the death began
  EXPECT_EQ(rat.interact->enemy, 0);
  EXPECT_TRUE(spider);
  run_for(0.14);
  EXPECT_EQ(rat.interact->enemy, 1);
  EXPECT_FALSE(spider);
  EXPECT_FALSE(rat.interact->player_attack->active_self());
  run_for(3.0);
  EXPECT_EQ(rat.interact->enemy, 1);
}

TEST_F(AnimalTest, LeavingTheActivationDistanceResumesThePatrolAtOnceWithGravityKept) {
  AnimalObjects a = build_animal("Spider", {0, 1, 0.9f});
  frames(5);
  EXPECT_TRUE(a.clips->is_playing("spider_attack"));
  EXPECT_FALSE(a.patrol->enabled());
  rat.rat->set_position({0, 1, -20});
  frame();
  EXPECT_TRUE(a.patrol->enabled());
  EXPECT_FALSE(a.clips->is_playing("spider_attack"));
  EXPECT_TRUE(a.clips->is_playing("spider_move"));
  EXPECT_TRUE(a.body->use_gravity);
  // And the patrol walks it again.
  a.patrol->speed = 1.5f;
  const engine::Vec3 before = a.animal->position();
  run_for(0.5);
  EXPECT_NE(a.animal->position(), before);
}

TEST_F(AnimalTest, ASceneWithoutTheRatIsLoggedOnceAndNothingMoves) {
  rat.rat->set_tag("Untagged");
  AnimalObjects a = build_animal("Spider", {0, 1, 3});
  a.patrol->set_enabled(false);
  frames(10);
  EXPECT_EQ(a.animal->position(), engine::Vec3(0, 1, 3));
  int lines = 0;
  for (const std::string& line : engine::Log::lines()) {
    if (line.find("no object tagged \"Player\"") != std::string::npos) ++lines;
  }
  EXPECT_EQ(lines, 1);
}

}  // namespace
}  // namespace game::test
