// The level controller in a real world: its states and pages, the countdown, clearing and
// failing, the reward, the exits and the cameras.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "game/level/progress_keys.h"
#include "level_fixture.h"

namespace game::test {
namespace {

class GameplayTest : public LevelTest {
 protected:
  // A level scene with the controller, its cameras and the rat.
  void start_level(int build_index) {
    start_scene(build_index);
    rat = build_rat();
    level = build_level(rat.rat);
    frame();  // everything begins
  }
  void play() {
    level.controller->close_first_task();
    frame();
  }
  int read(std::string_view key) { return store->get_int(key); }

  RatObjects rat;
  LevelObjects level;
};

TEST_F(GameplayTest, IntroOpensTheFirstBriefingAfterTenSecondsAndHoldsTheCountdown) {
  start_level(4);
  gameplay& g = *level.controller;
  EXPECT_EQ(g.number, gameplay::kIntro);
  EXPECT_EQ(g.my_scene, 4);
  EXPECT_EQ(g.timer, 60.0f);
  EXPECT_FALSE(level.first_task->active_self());
  EXPECT_FALSE(level.map->active_self());
  run_for(9.9);
  EXPECT_FALSE(level.first_task->active_self());
  run_for(0.2);
  EXPECT_TRUE(level.first_task->active_self());
  run_for(30);
  EXPECT_EQ(g.timer, 60.0f);  // no countdown before the briefing is closed

  play();
  EXPECT_EQ(g.number, gameplay::kPlaying);
  EXPECT_FALSE(level.first_task->active_self());
  EXPECT_TRUE(level.touchpad->active_self());
  EXPECT_TRUE(level.map->active_self());
  EXPECT_NEAR(g.timer, 60.0f - kStep, 1e-4);
  EXPECT_EQ(level.time_text->text, "01:00");
}

// A tap or click anywhere (Fire1), Space or Return during the intro opens the briefing at once;
// the rest of the level's timing is as without it.
TEST_F(GameplayTest, ATapOrSpaceOrReturnOpensTheBriefingAtOnce) {
  struct Case {
    const char* name;
    bool key;  // a key, else a named button
  };
  const Case cases[] = {{"Space", true}, {"Return", true}, {"Fire1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start_level(4);
    gameplay& g = *level.controller;
    run_for(2.0);
    // Any other key leaves the intro as it is.
    world.input().press_key("A");
    frame();
    EXPECT_FALSE(level.first_task->active_self());
    if (c.key) {
      world.input().press_key(c.name);
    } else {
      world.input().press_button(c.name);
    }
    frame();
    EXPECT_TRUE(level.first_task->active_self());
    EXPECT_EQ(g.number, gameplay::kIntro);
    EXPECT_EQ(g.timer, 60.0f);
    run_for(3.0);
    EXPECT_EQ(g.timer, 60.0f);  // the countdown waits for the briefing to close
    play();
    EXPECT_FALSE(level.first_task->active_self());
    EXPECT_NEAR(g.timer, 60.0f - kStep, 1e-4);
    // The ten seconds of the intro run out: the briefing closed early does not open again.
    run_for(8.0);
    EXPECT_FALSE(level.first_task->active_self());
    EXPECT_EQ(g.number, gameplay::kPlaying);
    // Out of the intro, the keys do nothing of the kind.
    world.input().press_key("Space");
    frame();
    EXPECT_FALSE(level.first_task->active_self());
  }
}

TEST_F(GameplayTest, ExactlyThePageOfTheStateShows) {
  start_level(1);
  for (int state : {0, 1, 2, 3, 4, 5, -1, 6, 42}) {
    level.controller->gameitem(state);
    frame();
    for (int page = 0; page < static_cast<int>(level.pages.size()); ++page) {
      EXPECT_EQ(level.pages[page]->active_self(), page == state)
          << "state " << state << ", page " << page;
    }
  }
}

TEST_F(GameplayTest, TaskPanelPausesTheCountdownAndItResumesFromTheSameValue) {
  start_level(1);
  play();
  run_for(10);
  gameplay& g = *level.controller;
  const float before = g.timer;
  EXPECT_NEAR(before, 200.0f - 10.0f - kStep, 0.01);
  const uint64_t ads = interstitials();
  g.open_task();
  EXPECT_EQ(interstitials(), ads + 1);
  EXPECT_TRUE(level.task_screen->active_self());
  EXPECT_FALSE(level.closed_buttons->active_self());
  EXPECT_FALSE(level.map->active_self());
  run_for(5);
  EXPECT_EQ(g.timer, before);
  EXPECT_EQ(g.number, gameplay::kPlaying);

  g.close_task();
  EXPECT_FALSE(level.task_screen->active_self());
  EXPECT_TRUE(level.closed_buttons->active_self());
  EXPECT_TRUE(level.map->active_self());
  frame();
  EXPECT_NEAR(g.timer, before - kStep, 1e-5);
}

TEST_F(GameplayTest, TimeOutFailsOnTheFirstFrameBelowATenthWithTimeRunningOn) {
  start_level(4);
  play();
  gameplay& g = *level.controller;
  g.timer = 0.13f;
  const uint64_t ads = interstitials();
  frame();
  EXPECT_EQ(g.number, gameplay::kPlaying);  // 0.11 left
  frame();
  EXPECT_EQ(g.number, gameplay::kFailed);
  EXPECT_FALSE(gameplay::timer_bool);
  EXPECT_EQ(level.time_text->text, "00:00");
  EXPECT_EQ(interstitials(), ads + 1);
  EXPECT_FALSE(level.touchpad->active_self());
  EXPECT_FALSE(level.map->active_self());
  const float left = g.timer;
  run_for(1);
  EXPECT_EQ(world.time().time_scale, 1.0f);
  EXPECT_EQ(g.timer, left);
  EXPECT_TRUE(level.pages[gameplay::kFailed]->active_self());
}

TEST_F(GameplayTest, ClearPaysOncePerLevelLoadWhileItRepeatsEveryFrame) {
  start_level(1);
  play();
  gameplay& g = *level.controller;
  const uint64_t ads = interstitials();
  g.burgers_amount = 3;
  frame();
  EXPECT_EQ(g.number, gameplay::kCleared);
  EXPECT_EQ(read(progress::kGameScore), 200);
  EXPECT_EQ(read("Lock1"), 1);
  EXPECT_EQ(interstitials(), ads + 1);
  EXPECT_FALSE(level.touchpad->active_self());

  // The goal keeps holding: the clear repeats, and even an exit's state gives way to it.
  g.home();
  EXPECT_EQ(g.number, gameplay::kLeaving);
  frame();
  EXPECT_EQ(g.number, gameplay::kCleared);
  EXPECT_EQ(read(progress::kGameScore), 200);
  EXPECT_EQ(interstitials(), ads + 2);  // home's own

  // A new visit of the level pays again.
  g.restart();
  frame();
  ASSERT_EQ(world.active_scene_index(), 1);
  EXPECT_EQ(world.find_single<gameplay>(), nullptr);  // the scene is new and empty
  rat = build_rat();
  level = build_level(rat.rat);
  frame();
  play();
  level.controller->burgers_amount = 3;
  frame();
  EXPECT_EQ(read(progress::kGameScore), 400);
  EXPECT_EQ(read("Lock1"), 1);
}

// Levels 4 to 12 clear through a delayed call, one scheduled in every frame the goal holds.
// A balance near the top of what the store holds stays there rather than wrapping round to a
// debt.
TEST_F(GameplayTest, TheRewardSaturatesTheBalanceInsteadOfOverflowing) {
  struct Case {
    int before;
    int after;
  };
  const Case cases[] = {{2147483600, 2147483647},
                        {2147483447, 2147483647},
                        {2147483446, 2147483646},
                        {2147483647, 2147483647}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    store->set_int(progress::kGameScore, c.before);
    start_level(1);
    play();
    level.controller->burgers_amount = 3;
    frame();
    EXPECT_EQ(level.controller->number, gameplay::kCleared);
    EXPECT_EQ(read(progress::kGameScore), c.after);
    engine::KeyValueStore on_disk(store->file());
    EXPECT_EQ(on_disk.get_int(progress::kGameScore), c.after);
  }
}

TEST_F(GameplayTest, DelayedClearFollowsTheGoalByTheLevelsDelay) {
  struct Case {
    int build_index;
    double delay;
  };
  for (const Case c : {Case{4, 2.0}, Case{6, 1.0}, Case{12, 1.0}}) {
    SCOPED_TRACE(c.build_index);
    start_level(c.build_index);
    play();
    gameplay& g = *level.controller;
    switch (c.build_index) {
      case 4:
        rat.interact->enemy = 1;
        break;
      case 6:
        g.burgers_amount = 2;
        break;
      case 12:
        rat.interact->enemy = 4;
        break;
    }
    const int score = read(progress::kGameScore);
    run_for(c.delay - 0.1);
    EXPECT_EQ(g.number, gameplay::kPlaying);
    run_for(0.2);
    EXPECT_EQ(g.number, gameplay::kCleared);
    EXPECT_EQ(read(progress::kGameScore), score + 200);
    EXPECT_EQ(read(progress::lock_key(c.build_index)), 1);
    run_for(3);
    EXPECT_EQ(read(progress::kGameScore), score + 200);
    EXPECT_GE(world.pending_delayed_calls(), 1u);  // still repeating
  }
}

TEST_F(GameplayTest, GoalReachedAfterATimeOutStillClearsAndPays) {
  start_level(2);
  play();
  gameplay& g = *level.controller;
  g.timer = 0.05f;
  frame();
  ASSERT_EQ(g.number, gameplay::kFailed);
  g.shirts_amount = 4;
  frame();
  EXPECT_EQ(g.number, gameplay::kCleared);
  EXPECT_EQ(read(progress::kGameScore), 200);
  EXPECT_EQ(read("Lock2"), 1);
}

TEST_F(GameplayTest, FailedFreezesTimeUntilAnExitRestoresIt) {
  start_level(3);
  play();
  gameplay& g = *level.controller;
  const uint64_t ads = interstitials();
  g.failed();
  EXPECT_EQ(world.time().time_scale, 0.0f);
  EXPECT_EQ(g.number, gameplay::kFailed);
  EXPECT_EQ(interstitials(), ads + 1);
  const double frozen = world.time().game_time;
  run_for(5);
  EXPECT_EQ(world.time().game_time, frozen);
  EXPECT_TRUE(level.pages[gameplay::kFailed]->active_self());

  g.home();
  EXPECT_EQ(world.time().time_scale, 1.0f);
  EXPECT_EQ(read(progress::kLevelLoad), 0);
  EXPECT_EQ(interstitials(), ads + 2);  // at once
  run_for(2.9);
  EXPECT_EQ(world.active_scene_index(), 3);
  run_for(0.2);
  EXPECT_EQ(world.active_scene_index(), 0);
  EXPECT_EQ(world.time().time_scale, 1.0f);
}

// The next-level exit opens the menu on its level list, where the next level is picked.
TEST_F(GameplayTest, NextLevelOpensTheMenuOnItsLevelListWithoutAnAdvertisement) {
  start_level(5);
  play();
  const uint64_t ads = interstitials();
  level.controller->next_level();
  EXPECT_EQ(level.controller->number, gameplay::kLeaving);
  EXPECT_EQ(read(progress::kLevelLoad), 1);
  run_for(3.1);
  EXPECT_EQ(world.active_scene_index(), gameplay::kMenuScene);
  EXPECT_EQ(interstitials(), ads);
}

TEST_F(GameplayTest, RestartReloadsTheSameLevelFromItsStart) {
  start_level(7);
  play();
  level.controller->cleared();
  EXPECT_EQ(gameplay::last_cleared, 7);  // what the menu marks the next level by
  level.controller->failed();
  level.controller->restart();
  EXPECT_EQ(world.time().time_scale, 1.0f);
  frame();
  EXPECT_EQ(world.active_scene_index(), 7);
  rat = build_rat();
  level = build_level(rat.rat);
  frame();
  EXPECT_EQ(level.controller->number, gameplay::kIntro);
  EXPECT_EQ(level.controller->timer, 60.0f);
  EXPECT_TRUE(gameplay::ads_bool);
  EXPECT_FALSE(gameplay::dying);
  EXPECT_EQ(gameplay::last_cleared, 0);
}

TEST_F(GameplayTest, CountersSkinAndCamerasFollowTheLevel) {
  store->set_int(progress::kPlayer, 4);
  start_level(5);
  gameplay& g = *level.controller;
  EXPECT_EQ(level.skin->material(), g.players[4]);
  EXPECT_TRUE(level.start_cam->active_self());
  EXPECT_FALSE(level.main_cam->active_self());
  EXPECT_FALSE(level.task_cam->get_component<engine::Camera>()->enabled());

  play();
  EXPECT_FALSE(level.start_cam->active_self());
  EXPECT_TRUE(level.main_cam->active_self());
  g.burgers_amount = 2;
  rat.interact->plate = 3;
  frame();
  EXPECT_EQ(level.burgers_text->text, "2");
  EXPECT_EQ(level.cup_text->text, "3");

  g.open_task();
  level.task_rig->task3();
  frame();
  EXPECT_TRUE(level.task_cam->get_component<engine::Camera>()->enabled());
  EXPECT_FALSE(level.main_cam->active_self());
  EXPECT_EQ(engine::live_camera(world), level.task_cam->get_component<engine::Camera>());
  g.close_task();
  frame();
  EXPECT_FALSE(level.task_cam->get_component<engine::Camera>()->enabled());
  EXPECT_TRUE(level.main_cam->active_self());
}

TEST_F(GameplayTest, SkinIndexOutsideTheListLeavesTheMaterial) {
  store->set_int(progress::kPlayer, 9);
  start_level(1);
  frames(3);
  ASSERT_NE(level.skin->material(), nullptr);
  EXPECT_EQ(level.skin->material()->name, "scene_skin");
}

// The coins are flushed as part of the clear; so must the unlock key be, or a game killed right
// after a clear keeps the coins and loses the level.
TEST_F(GameplayTest, ClearSurvivesTheProcessBeingKilledRightAfterIt) {
  // The child writes to a store of its own: a database connection must not cross a fork.
  const std::filesystem::path file = data.path() / "killed" / "progress.sqlite";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    engine::KeyValueStore own(file);
    world.set_store(&own);
    start_level(6);
    play();
    level.controller->cleared();
    raise(SIGKILL);
    _exit(0);  // never reached
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(WTERMSIG(status), SIGKILL);
  engine::KeyValueStore reopened(file);
  EXPECT_EQ(reopened.get_int(progress::kGameScore), 200);
  EXPECT_EQ(reopened.get_int("Lock6"), 1);
}

}  // namespace
}  // namespace game::test
