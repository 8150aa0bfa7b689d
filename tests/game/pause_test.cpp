// The pause page and the task panel hold the house still: no bite, no hit, no countdown, no
// chase and no sound while either is up, and play goes on from where it stood once they close.

#include <gtest/gtest.h>

#include "npc_fixture.h"

namespace game::test {
namespace {

class PauseTest : public NpcTest {
 protected:
  // The rat in play between a spider at biting distance and the man within hitting distance,
  // in his room.
  void SetUp() override {
    start_level(4);
    spider = build_animal("Spider", {0, 1, 0.8f});
    man = build_man({0, 1, -1.5f});
    room = &volume("Room", "Room1");
    frame();
    man.interaction->stay_in(*room);
    man.interaction->stay_in(*rat.controller);
    frames(20);
  }

  // Whether the rat is hurt over half a second of frames.
  bool hurt_over_half_a_second() {
    const float before = health();
    run_for(0.5);
    return health() < before;
  }

  AnimalObjects spider;
  ManObjects man;
  engine::Collider* room = nullptr;
};

TEST_F(PauseTest, ThePausePageHoldsEveryBiteHitChaseAndTheCountdownUntilResume) {
  gameplay& g = *level.controller;
  ASSERT_TRUE(spider.clips->is_playing("spider_attack"));
  ASSERT_TRUE(man.hit_alert->active_self());
  ASSERT_TRUE(hurt_over_half_a_second());

  g.gameitem(gameplay::kButtonPage);
  frame();
  EXPECT_EQ(world.time().time_scale, 0.0f);
  const float health_then = health();
  const float timer_then = g.timer;
  const engine::Vec3 spider_then = spider.animal->position();
  const engine::Vec3 man_then = man.man->position();
  rat.rat->set_position({0, 1, 0.3f});  // a step toward the spider, as a drag would do
  frames(120);
  EXPECT_FLOAT_EQ(health(), health_then);
  EXPECT_EQ(g.timer, timer_then);
  EXPECT_EQ(spider.animal->position(), spider_then);
  EXPECT_EQ(man.man->position(), man_then);
  EXPECT_EQ(rat.hit_sound->volume, 0.0f);
  rat.rat->set_position({0, 1, 0});

  g.gameitem(gameplay::kPlaying);  // the Resume control
  EXPECT_EQ(world.time().time_scale, 1.0f);
  EXPECT_TRUE(hurt_over_half_a_second());
  EXPECT_LT(g.timer, timer_then);
}

TEST_F(PauseTest, TheTaskPanelHoldsPlayWhileItsViewsStillFly) {
  gameplay& g = *level.controller;
  g.open_task();
  frame();
  EXPECT_EQ(world.time().time_scale, 0.0f);
  EXPECT_EQ(g.number, gameplay::kPlaying);
  EXPECT_FALSE(hurt_over_half_a_second());
  EXPECT_EQ(rat.hit_sound->volume, 0.0f);

  // The task views are looked at while the house stands still.
  level.task_rig->task3();
  run_for(4.0);
  EXPECT_LT(glm::distance(level.task_cam->position(), level.task_views[2]->position()), 0.01f);
  EXPECT_FALSE(hurt_over_half_a_second());

  g.close_task();
  EXPECT_EQ(world.time().time_scale, 1.0f);
  EXPECT_TRUE(hurt_over_half_a_second());
}

TEST_F(PauseTest, WhatWasScheduledWaitsForTheResume) {
  gameplay& g = *level.controller;
  engine::Object& burger = item("Burger", "burger");
  frames(2);
  ASSERT_TRUE(press(*rat.pick_burger));
  frame();
  ASSERT_TRUE(release(*rat.pick_burger));
  frame();
  ASSERT_TRUE(click(*rat.eat_burger));
  (void)burger;
  g.gameitem(gameplay::kButtonPage);
  run_for(3.0);
  EXPECT_EQ(g.burgers_amount, 0);
  g.gameitem(gameplay::kPlaying);
  run_for(1.1);
  EXPECT_EQ(g.burgers_amount, 1);
}

// A press of the rat's attack while the game stands still does nothing.
TEST_F(PauseTest, TheRatCannotStrikeWhilePaused) {
  auto* attack = rat.rat->add_component<PlayerAttack>();
  engine::Object& origin = object("Snout", rat.rat);
  origin.set_local_position({0, 0, 0.1f});
  attack->RayCast.push_back(&origin);
  frame();
  level.controller->gameitem(gameplay::kButtonPage);
  frame();
  attack->OnClickAttack();
  frames(30);
  EXPECT_FLOAT_EQ(spider.attack->enemyHealth, Animal_attack::kFullHealth);
}

}  // namespace
}  // namespace game::test
