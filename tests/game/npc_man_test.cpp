// The man: his room state, when he chases and when he gives up, how he closes in and hits, and
// the particle and sound that a burger in his volume sets off.

#include <gtest/gtest.h>

#include <cmath>

#include "npc_fixture.h"

namespace game::test {
namespace {

class ManTest : public NpcTest {
 protected:
  void start(engine::Vec3 man_at = {0, 1, 6}, bool sound = true) {
    start_level(6, sound);
    man = build_man(man_at);
    room = &volume("Room", "Room1");
    burger = &volume("BurgerInside", "burgeR_ins");
    rat_collider = rat.controller;
    frame();
  }
  // The man's volume has reached his room, and the rat has come to him.
  void rat_comes_in_his_room() {
    man.interaction->stay_in(*room);
    man.interaction->stay_in(*rat_collider);
  }

  ManObjects man;
  engine::Collider* room = nullptr;
  engine::Collider* burger = nullptr;
  engine::Collider* rat_collider = nullptr;
};

TEST_F(ManTest, StartsNeutralAndPatrolling) {
  start();
  const man_interaction& m = *man.interaction;
  EXPECT_EQ(m.within_room, man_interaction::kRoomNeutral);
  EXPECT_EQ(m.follow_player, 0);
  EXPECT_FALSE(man.hit_alert->active_self());
  EXPECT_FALSE(man.hit_particle->active_self());
  EXPECT_EQ(man.hit_sound->volume, 0.0f);
  EXPECT_TRUE(man.patrol->enabled());
  EXPECT_EQ(m.follow, engine::Vec3(0, 1, 0));  // the rat where he stands high
}

TEST_F(ManTest, OutsideHisRoomHeNeverChases) {
  start();
  man.interaction->stay_in(*rat_collider);
  EXPECT_EQ(man.interaction->follow_player, 1);
  man.patrol->set_enabled(false);  // so that only a chase could move him
  const engine::Vec3 before = man.man->position();
  frames(30);
  EXPECT_EQ(man.interaction->within_room, man_interaction::kRoomNeutral);
  EXPECT_EQ(man.man->position(), before);
  EXPECT_FLOAT_EQ(health(), 1.0f);
}

TEST_F(ManTest, InHisRoomHeClosesTheFrameTimesFractionOfTheGapFacingTheRatUpright) {
  start({0, 2, 6});  // a tall man: his eyes are above the rat
  rat_comes_in_his_room();
  EXPECT_EQ(man.interaction->within_room, man_interaction::kInRoom);
  frame();
  EXPECT_FALSE(man.patrol->enabled());
  EXPECT_NEAR(man.man->position().z, 6.0f - 6.0f * 0.02f, 1e-5f);
  EXPECT_EQ(man.man->position().y, 2.0f);
  const engine::Vec3 angles = man.man->euler_angles();
  EXPECT_FLOAT_EQ(angles.x, 0.0f);
  EXPECT_FLOAT_EQ(angles.z, 0.0f);
  EXPECT_NEAR(angles.y, 180.0f, 1e-3f);
  EXPECT_TRUE(man.clips->is_playing("walking"));
  EXPECT_EQ(man.interaction->follow, engine::Vec3(0, 2, 0));
}

// How far he stands from the rat at his height decides what he does.
TEST_F(ManTest, WalksFromTwoOnStandsJustInsideAndHitsBelowOneNinetySeven) {
  struct Case {
    float distance;
    bool walks;
    bool hits;
  };
  for (const Case c : {Case{2.0f, true, false}, Case{1.985f, false, false},
                       Case{1.97f, false, false}, Case{1.9f, false, true}}) {
    SCOPED_TRACE(c.distance);
    start({0, 1, c.distance});
    rat_comes_in_his_room();
    frame();
    const float z = man.man->position().z;
    EXPECT_EQ(z < c.distance, c.walks);
    EXPECT_EQ(man.clips->is_playing("hit"), c.hits);
    EXPECT_EQ(man.hit_alert->active_self(), c.hits);
    if (c.hits) {
      EXPECT_NEAR(health(), 1.0f - 0.1f * 0.02f, 1e-6f);
    } else {
      EXPECT_FLOAT_EQ(health(), 1.0f);
    }
    // Where he stopped he stays, until the rat comes closer.
    frames(10);
    EXPECT_EQ(man.man->position().z < 1.97f, c.walks || c.hits);
  }
}

// He chases through his controller: a wall between him and the rat stops him, a shut door
// keeps him out, and through the opened door he comes on and hits.
TEST_F(ManTest, AWallStopsHisChaseAndAShutDoorKeepsHimOut) {
  for (const bool doorway : {false, true}) {
    SCOPED_TRACE(doorway ? "door" : "wall");
    start();
    engine::Object* leaf = wall_across(3.0f, doorway);
    frame();
    rat_comes_in_his_room();
    run_for(5.0);
    EXPECT_GT(man.man->position().z, 3.0f + 0.05f + 0.3f - 0.01f);  // his side at the wall
    EXPECT_FALSE(man.hit_alert->active_self());
    EXPECT_FLOAT_EQ(health(), 1.0f);
    if (leaf == nullptr) continue;
    leaf->set_active(false);
    run_for(5.0);
    EXPECT_LT(glm::distance(man.man->position(), man.interaction->follow), 2.0f);
    rat.rat->set_position({0, 1, 0.2f});  // he may stand just out of reach: the rat comes on
    run_for(0.5);
    EXPECT_TRUE(man.hit_alert->active_self());
    EXPECT_LT(health(), 1.0f);
  }
}

TEST_F(ManTest, AFullBarLastsTenSecondsOfHits) {
  start({0, 1, 1.5f});
  rat_comes_in_his_room();
  run_for(5.0);
  EXPECT_NEAR(health(), 0.5f, 1e-3f);
  run_for(5.0);
  EXPECT_LE(health(), 0.01f);
  frame();
  EXPECT_TRUE(gameplay::dying);
}

TEST_F(ManTest, TheRatSteppingOutOfHisVolumeDoesNotStopTheChase) {
  start();
  rat_comes_in_his_room();
  man.interaction->leave(*rat_collider);
  frame();
  EXPECT_EQ(man.interaction->follow_player, 1);
  EXPECT_FALSE(man.patrol->enabled());
  EXPECT_LT(man.man->position().z, 6.0f);
}

TEST_F(ManTest, HidingEndsTheChaseInTheFirstHiddenFrameAndNoStayStartsOne) {
  start({0, 1, 1.5f});
  rat_comes_in_his_room();
  frames(3);
  EXPECT_TRUE(man.hit_alert->active_self());
  player_interact::hidden = 1;
  frame();
  EXPECT_EQ(man.interaction->follow_player, 0);
  EXPECT_TRUE(man.patrol->enabled());
  const float after_hiding = health();
  for (int i = 0; i < 20; ++i) {
    man.patrol->set_enabled(false);
    man.interaction->stay_in(*rat_collider);
    EXPECT_TRUE(man.patrol->enabled());
    EXPECT_EQ(man.interaction->follow_player, 0);
    frame();
  }
  EXPECT_FLOAT_EQ(health(), after_hiding);
  EXPECT_FALSE(man.hit_alert->active_self());
  // Out of hiding, the rat must come to him again.
  player_interact::hidden = 0;
  frames(5);
  EXPECT_EQ(man.interaction->follow_player, 0);
  man.interaction->stay_in(*rat_collider);
  EXPECT_EQ(man.interaction->follow_player, 1);
}

TEST_F(ManTest, LeavingHisRoomEndsTheChaseAndTheRoomCountsAgainTwoSecondsLater) {
  start();
  rat_comes_in_his_room();
  frames(3);
  man.interaction->leave(*room);
  EXPECT_EQ(man.interaction->within_room, man_interaction::kRoomLeft);
  frame();
  EXPECT_EQ(man.interaction->follow_player, 0);
  EXPECT_TRUE(man.patrol->enabled());
  man.interaction->stay_in(*room);  // back in at once: not yet counted
  EXPECT_EQ(man.interaction->within_room, man_interaction::kRoomLeft);
  run_for(2.04);
  EXPECT_EQ(man.interaction->within_room, man_interaction::kRoomNeutral);
  man.interaction->stay_in(*room);
  EXPECT_EQ(man.interaction->within_room, man_interaction::kInRoom);
}

TEST_F(ManTest, ABurgerInHisVolumeLightsTheParticleUntilTwoSecondsAfterItsLastStay) {
  struct Case {
    const char* name;
    bool sound_setting;
    int level_state;
    float volume;
  };
  const Case cases[] = {
      {"SoundOnInPlay", true, gameplay::kPlaying, 1.0f},
      {"SoundOff", false, gameplay::kPlaying, 0.0f},
      {"NotInPlay", true, gameplay::kButtonPage, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start({0, 1, 6}, c.sound_setting);
    level.controller->number = c.level_state;
    man.interaction->stay_in(*burger);
    EXPECT_TRUE(man.hit_particle->active_self());
    EXPECT_EQ(man.hit_sound->volume, c.volume);
    run_for(1.5);
    man.interaction->stay_in(*burger);  // the last stay
    run_for(1.9);
    EXPECT_TRUE(man.hit_particle->active_self());
    EXPECT_EQ(man.hit_sound->volume, c.volume);
    run_for(0.14);
    EXPECT_FALSE(man.hit_particle->active_self());
    EXPECT_EQ(man.hit_sound->volume, 0.0f);
  }
}

// The same story through the physics: his volume on a moving body, the room's volume and the
// rat's controller.
TEST_F(ManTest, ThePhysicsReportsTheRoomAndTheRatToHim) {
  start({0, 1, 2.5f});
  auto* body = man.man->add_component<engine::RigidBody>();
  body->is_kinematic = true;
  auto* sight = man.man->add_component<engine::SphereCollider>();
  sight->is_trigger = true;
  sight->radius = 3.0f;
  engine::BoxCollider& walls = *static_cast<engine::BoxCollider*>(room);
  walls.size = {10, 4, 10};
  frames(5);
  EXPECT_EQ(man.interaction->within_room, man_interaction::kInRoom);
  EXPECT_EQ(man.interaction->follow_player, 1);
  EXPECT_LT(man.man->position().z, 2.5f);
  // Carried out of the room, he gives up.
  room->object().set_position({0, 0, 50});
  frames(3);
  EXPECT_EQ(man.interaction->within_room, man_interaction::kRoomLeft);
  EXPECT_EQ(man.interaction->follow_player, 0);
}

}  // namespace
}  // namespace game::test
