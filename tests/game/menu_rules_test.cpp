// The main menu: the page it opens on, the level buttons that saved progress unlocks, the sound
// and music switches, the rat in its skin, the camera outside the shop, the advertisements, and
// a level started behind the loading page.

#include <cmath>

#include "game/level/gameplay.h"
#include "menu_shop_fixture.h"

namespace game::test {
namespace {

TEST_F(MenuTest, OpensOnThePageThatLvlLoadNames) {
  struct Case {
    int lvl_load;
    int scene_page;
    int expected;
  };
  // Any other value leaves the page the scene gives.
  const Case cases[] = {{0, 2, 0}, {1, 2, 1}, {7, 2, 2}, {-1, 6, 6}, {0, 5, 0}};
  for (const Case& c : cases) {
    save(progress::kLevelLoad, c.lvl_load);
    MenuObjects m = build_menu(c.scene_page);
    frame();
    EXPECT_EQ(m.controller->number, c.expected) << "lvl_load " << c.lvl_load;
    EXPECT_EQ(shown_page(m), c.expected) << "lvl_load " << c.lvl_load;
    // The menu does not reset the key: the next start opens on the same page.
    EXPECT_EQ(saved("lvl_load"), c.lvl_load);
  }
}

TEST_F(MenuTest, AFreshInstallKeepsEveryListedLevelLockedAndTheEffectsOff) {
  MenuObjects m = build_menu();
  for (auto* b : m.level_buttons) b->clickable = true;  // the scene's state does not count
  frames(3);
  for (size_t i = 0; i < m.level_buttons.size(); ++i) {
    EXPECT_FALSE(m.level_buttons[i]->clickable) << "button " << i;
  }
  EXPECT_EQ(m.controller->main_sound, 0);
  EXPECT_EQ(saved("mainSound"), 0);
  EXPECT_TRUE(store->has_key("mainSound"));  // written every frame
  // The switch on screen tells the truth about the effects, whatever the scene's volume.
  EXPECT_EQ(m.sound->volume, 0.0f);
  EXPECT_TRUE(m.sound_on->active_self());
  EXPECT_FALSE(m.sound_off->active_self());
}

TEST_F(MenuTest, TheSavedSoundSwitchIsShownOnTheNextStart) {
  save(progress::kMainSound, 1);
  MenuObjects m = build_menu();
  m.sound->volume = 0.0f;
  frame();
  EXPECT_EQ(m.controller->main_sound, 1);
  EXPECT_EQ(m.sound->volume, 1.0f);
  EXPECT_TRUE(m.sound_off->active_self());
  EXPECT_FALSE(m.sound_on->active_self());
}

TEST_F(MenuTest, LockKeysUnlockTheButtonAfterTheirLevelAndNeverLockItAgain) {
  save(progress::lock_key(1), 1);
  save(progress::lock_key(4), 1);
  save(progress::lock_key(5), 2);  // only 1 means cleared
  MenuObjects m = build_menu();
  frame();
  for (size_t i = 0; i < m.level_buttons.size(); ++i) {
    const bool open = i == 0 || i == 3;
    EXPECT_EQ(m.level_buttons[i]->clickable, open) << "button of level " << i + 2;
  }
  // A level cleared while the menu runs opens its button from the next frame.
  save(progress::lock_key(11), 1);
  frame();
  EXPECT_TRUE(m.level_buttons[10]->clickable);
  // Progress only grows; a key read as 0 again does not close an open button.
  save(progress::lock_key(1), 0);
  frames(2);
  EXPECT_TRUE(m.level_buttons[0]->clickable);
}

TEST_F(MenuTest, SoundSwitchWritesTheKeyEveryFrameAndSwapsItsControls) {
  MenuObjects m = build_menu();
  frame();
  m.controller->Soundon();
  EXPECT_EQ(m.sound->volume, 1.0f);
  frame();
  EXPECT_EQ(saved("mainSound"), 1);
  EXPECT_TRUE(m.sound_off->active_self());
  EXPECT_FALSE(m.sound_on->active_self());
  m.controller->Soundoff();
  frame();
  EXPECT_EQ(saved("mainSound"), 0);
  EXPECT_EQ(m.sound->volume, 0.0f);
  EXPECT_TRUE(m.sound_on->active_self());
  EXPECT_FALSE(m.sound_off->active_self());
  // A volume between the two leaves the controls where they are.
  m.sound->volume = 0.5f;
  frame();
  EXPECT_TRUE(m.sound_on->active_self());
  EXPECT_FALSE(m.sound_off->active_self());
}

TEST_F(MenuTest, MusicSwitchSilencesTheBackgroundMusicWithinAFrame) {
  MenuObjects m = build_menu();
  frame();
  EXPECT_TRUE(m.bg_music->enabled());  // enabled when the menu starts
  EXPECT_EQ(m.bg_music->volume, 1.0f);
  EXPECT_TRUE(m.music_off->active_self());
  EXPECT_FALSE(m.music_on->active_self());
  m.controller->Musicoff();
  frame();
  EXPECT_EQ(m.bg_music->volume, 0.0f);
  EXPECT_TRUE(m.music_on->active_self());
  EXPECT_FALSE(m.music_off->active_self());
  m.controller->Musicon();
  frame();
  EXPECT_EQ(m.bg_music->volume, 1.0f);
  // Only exactly 1 counts as on.
  m.music->volume = 0.99f;
  frame();
  EXPECT_EQ(m.bg_music->volume, 0.0f);
}

TEST_F(MenuTest, TheRatOnShowWearsTheSkinThatPlayerNames) {
  struct Case {
    int player;
    int material;  // -1: the scene's own
  };
  const Case cases[] = {{0, 0}, {3, 3}, {5, 5}, {6, -1}, {-1, -1}};
  for (const Case& c : cases) {
    save(progress::kPlayer, c.player);
    MenuObjects m = build_menu();
    frame();
    const engine::Material* expected =
        c.material < 0 ? m.scene_skin : m.controller->rat_material[c.material];
    EXPECT_EQ(m.skin->material(0), expected) << "Player " << c.player;
    EXPECT_EQ(m.controller->player_num, c.player);
  }
  // A choice made in the shop shows on the next frame.
  MenuObjects m = build_menu();
  frame();
  save(progress::kPlayer, 2);
  frame();
  EXPECT_EQ(m.skin->material(0), m.controller->rat_material[2]);
}

TEST_F(MenuTest, TheShopPageHandsTheCameraToTheShopAndOtherPagesPinIt) {
  MenuObjects m = build_menu();
  frame();
  // At start the camera stands where the main view is.
  EXPECT_NEAR(glm::distance(m.cam->position(), m.main_view->position()), 0.0f, 1e-4f);
  EXPECT_FALSE(m.shop->enabled());
  EXPECT_FALSE(m.rats->active_self());
  EXPECT_TRUE(m.player->active_self());

  m.controller->menuitem(menu::kShopPage);
  frame();
  EXPECT_TRUE(m.shop->enabled());
  EXPECT_TRUE(m.rats->active_self());
  EXPECT_FALSE(m.player->active_self());
  frames(150);
  // The rig has flown the camera off the main view toward the first rat.
  EXPECT_LT(glm::distance(m.cam->position(), m.views[0]->position()), 0.5f);

  m.controller->menuitem(menu::kMainPage);
  frame();
  EXPECT_FALSE(m.shop->enabled());
  EXPECT_FALSE(m.rats->active_self());
  EXPECT_TRUE(m.player->active_self());
  EXPECT_NEAR(glm::distance(m.cam->position(), m.main_view->position()), 0.0f, 1e-4f);
  const engine::Vec3 angles = m.cam->euler_angles();
  EXPECT_NEAR(angles.x, 10.0f, 1e-3f);
  EXPECT_NEAR(std::fmod(angles.y + 360.0f, 360.0f), 0.0f, 1e-3f);
}

TEST_F(MenuTest, BannerAtStartAndInterstitialsOnTheirPages) {
  MenuObjects m = build_menu();
  frame();
  EXPECT_EQ(ads(engine::AdKind::Banner), 1u);
  EXPECT_TRUE(menu::Load_bool);
  EXPECT_EQ(ads(engine::AdKind::Interstitial), 0u);
  // The loading page's interstitial comes once per visit of the menu...
  m.controller->menuitem(menu::kLoadingPage);
  m.controller->menuitem(menu::kMainPage);
  m.controller->menuitem(menu::kLoadingPage);
  EXPECT_EQ(ads(engine::AdKind::Interstitial), 1u);
  EXPECT_FALSE(menu::Load_bool);
  // ...page 4's on every entry, and no other page has one.
  m.controller->menuitem(menu::kInterstitialPage);
  m.controller->menuitem(menu::kInterstitialPage);
  for (int page : {0, 1, 2, 5, 6}) m.controller->menuitem(page);
  EXPECT_EQ(ads(engine::AdKind::Interstitial), 3u);
  EXPECT_EQ(ads(engine::AdKind::Banner), 1u);
  EXPECT_EQ(ads(engine::AdKind::Rewarded), 0u);
}

TEST_F(MenuTest, ALevelLoadsThreeSecondsAfterTheLoadingPageOpens) {
  save(progress::kMainSound, 1);
  MenuObjects m = build_menu();
  frame();
  m.controller->loadlevel(4);
  EXPECT_EQ(m.controller->loaded_lvl, 4);
  EXPECT_EQ(m.controller->number, menu::kLoadingPage);
  EXPECT_EQ(ads(engine::AdKind::Interstitial), 1u);
  run_for(2.9);
  EXPECT_EQ(world.active_scene_index(), 0);
  EXPECT_EQ(shown_page(m), menu::kLoadingPage);
  EXPECT_EQ(m.sound->volume, 0.0f);        // the effects go quiet while loading
  EXPECT_EQ(m.controller->main_sound, 1);  // the player's switch stays
  // A quarter of the bar a second: close to three quarters when the load fires.
  EXPECT_NEAR(m.loadbar->fill(), 0.725f, 0.01f);
  run_for(0.2);
  EXPECT_EQ(world.active_scene_index(), 4);
  EXPECT_EQ(saved("mainSound"), 1);
}

TEST_F(MenuTest, ALevelTheBuildDoesNotHaveReturnsToTheLevelList) {
  for (const int sound : {1, 0}) {
    SCOPED_TRACE(sound);
    save(progress::kMainSound, sound);
    MenuObjects m = build_menu();
    frame();
    m.controller->loadlevel(40);
    run_for(3.1);
    EXPECT_EQ(world.active_scene_index(), 0);
    EXPECT_EQ(m.controller->number, menu::kLevelList);
    EXPECT_EQ(shown_page(m), menu::kLevelList);
    EXPECT_EQ(m.loadbar->fill(), 0.0f);
    EXPECT_TRUE(engine::Log::contains("menu: level 40 cannot be loaded"));
    // The loading page silenced the effects; back on the list they follow the switch again.
    EXPECT_EQ(m.sound->volume, static_cast<float>(sound));
    EXPECT_EQ(m.controller->main_sound, sound);
    run_for(0.5);
    EXPECT_EQ(m.sound->volume, static_cast<float>(sound));
  }
}

// Back from a cleared level, the level after it is marked on the list: the mark stands behind
// that level's button, a little larger, and nothing is marked otherwise.
TEST_F(MenuTest, TheLevelAfterTheOneJustClearedIsMarked) {
  struct Case {
    int cleared;
    int marked;  // build index of the marked button, 0 for none
  };
  const Case cases[] = {{1, 2}, {4, 5}, {11, 12}, {12, 0}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cleared);
    for (int n = 1; n <= c.cleared; ++n) save(progress::lock_key(n), 1);
    gameplay::last_cleared = c.cleared;
    MenuObjects m = build_menu(menu::kLevelList);
    frames(2);
    EXPECT_EQ(m.next_mark->active_self(), c.marked != 0);
    if (c.marked != 0) {
      const auto* mark = m.next_mark->get_component<engine::RectPlacement>();
      const auto* button =
          m.level_buttons[c.marked - 2]->object().get_component<engine::RectPlacement>();
      EXPECT_EQ(mark->anchor, button->anchor);
      EXPECT_EQ(mark->offset, button->offset);
      EXPECT_GT(mark->size.x, button->size.x);
      EXPECT_GT(mark->size.y, button->size.y);
      EXPECT_TRUE(m.level_buttons[c.marked - 2]->clickable);
    }
  }
  gameplay::last_cleared = 0;
}

// A level is only marked once its button is open.
TEST_F(MenuTest, ALockedLevelIsNotMarked) {
  gameplay::last_cleared = 3;  // cleared, but its key never reached the store
  MenuObjects m = build_menu(menu::kLevelList);
  frames(2);
  EXPECT_FALSE(m.next_mark->active_self());
  gameplay::last_cleared = 0;
}

TEST_F(MenuTest, StartKeepsTimeRunningAndExitQuits) {
  world.set_time_scale(0.0f);  // a level left while paused
  MenuObjects m = build_menu();
  frame();
  EXPECT_EQ(world.time().time_scale, 1.0f);
  EXPECT_FALSE(world.platform().quit_requested());
  m.controller->exit();
  EXPECT_TRUE(world.platform().quit_requested());
}

TEST_F(MenuTest, ButtonsReachTheMenuThroughTheirBindings) {
  MenuObjects m = build_menu();
  engine::Object& play = object("Play", m.pages[0]);
  auto* button = play.add_component<engine::Button>();
  engine::Binding b = call(m.controller->object(), "menu", "menuitem");
  b.arg = engine::Value::of_int(1);
  button->on_click.push_back(b);
  frame();
  ASSERT_TRUE(button->click());
  frame();
  EXPECT_EQ(shown_page(m), 1);
  EXPECT_FALSE(engine::Log::contains("cannot"));
}

}  // namespace
}  // namespace game::test
