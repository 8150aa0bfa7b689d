// The rat selection and shop: what it shows for the rat in view, browsing with the camera's
// glide, buying with coins (kept on disk at once), confirming the rat, and the rewarded video.

#include "menu_shop_fixture.h"

namespace game::test {
namespace {

class ShopTest : public MenuTest {
 protected:
  // The menu on its shop page, the shop begun.
  MenuObjects open_shop() {
    MenuObjects m = build_menu();
    frame();
    m.controller->menuitem(menu::kShopPage);
    frames(2);
    return m;
  }
};

TEST(ShopPrices, RatOneToFiveCostFiveHundredMoreEach) {
  const int expected[] = {500, 1000, 1500, 2000, 2500, 3000};
  for (int i = 0; i < camera_trns::kRatCount; ++i) EXPECT_EQ(camera_trns::price_of(i), expected[i]);
}

TEST_F(ShopTest, ShowsTheBalanceAndThePriceOfTheRatInView) {
  save(progress::kGameScore, 1234);
  MenuObjects m = open_shop();
  EXPECT_EQ(m.score->text, "1234");
  EXPECT_EQ(m.price->text, "500");
  for (int rat = 1; rat < camera_trns::kRatCount; ++rat) {
    m.shop->right();
    frame();
    EXPECT_EQ(m.price->text, std::to_string(camera_trns::price_of(rat)));
  }
  save(progress::kGameScore, 7);
  frame();
  EXPECT_EQ(m.score->text, "7");
}

TEST_F(ShopTest, BrowsingStopsAtBothEndsAndHidesTheControlThere) {
  MenuObjects m = open_shop();
  EXPECT_EQ(camera_trns::numb, 0);
  EXPECT_FALSE(m.left_but->active_self());
  EXPECT_TRUE(m.right_but->active_self());
  for (int i = 0; i < 5; ++i) m.shop->right();
  frame();
  EXPECT_EQ(camera_trns::numb, 5);
  EXPECT_TRUE(m.left_but->active_self());
  EXPECT_FALSE(m.right_but->active_self());
  // Two taps before the control hides cannot pass the last rat, nor the first.
  m.shop->right();
  EXPECT_EQ(camera_trns::numb, 5);
  for (int i = 0; i < 7; ++i) m.shop->left();
  EXPECT_EQ(camera_trns::numb, 0);
  frame();
  EXPECT_FALSE(m.left_but->active_self());
}

TEST_F(ShopTest, LockedRatsShowBuyPriceAndLockAndUsableOnesTheConfirm) {
  save(progress::unlock_rat_key(0), 0);  // rat 0 needs no key, whatever it says
  save(progress::unlock_rat_key(2), 1);
  save(progress::unlock_rat_key(4), 3);  // only 1 means bought
  MenuObjects m = open_shop();
  const bool locked[] = {false, true, false, true, true, true};
  for (int rat = 0; rat < camera_trns::kRatCount; ++rat) {
    if (rat > 0) m.shop->right();
    frame();
    EXPECT_EQ(m.purchase->active_self(), locked[rat]) << "rat " << rat;
    EXPECT_EQ(m.price_tag->active_self(), locked[rat]) << "rat " << rat;
    EXPECT_EQ(m.lock->active_self(), locked[rat]) << "rat " << rat;
    EXPECT_EQ(m.next_button->active_self(), !locked[rat]) << "rat " << rat;
  }
}

TEST_F(ShopTest, ABalanceBelowThePriceShowsTheNoticeForTwoSecondsAndTakesNothing) {
  save(progress::kGameScore, 999);
  MenuObjects m = open_shop();
  m.shop->right();
  frame();
  m.shop->onclick_buy_rat();
  EXPECT_TRUE(m.not_enough_cash->active_self());
  run_for(1.9);
  EXPECT_TRUE(m.not_enough_cash->active_self());
  run_for(0.2);
  EXPECT_FALSE(m.not_enough_cash->active_self());
  EXPECT_EQ(saved("GameScore"), 999);
  EXPECT_EQ(saved("unlock_rat1"), 0);
  EXPECT_TRUE(m.purchase->active_self());
  // A second tap while the notice shows keeps it up for two seconds from that tap.
  m.shop->onclick_buy_rat();
  run_for(1.0);
  m.shop->onclick_buy_rat();
  run_for(1.5);
  EXPECT_TRUE(m.not_enough_cash->active_self());
  run_for(0.6);
  EXPECT_FALSE(m.not_enough_cash->active_self());
}

TEST_F(ShopTest, BuyingWithTheExactPriceLeavesNothingAndIsOnDiskAtOnce) {
  struct Case {
    int rat;
    int balance;
    int left;
  };
  const Case cases[] = {{1, 1000, 0}, {3, 5000, 3000}, {5, 3000, 0}};
  for (const Case& c : cases) {
    save(progress::kGameScore, c.balance);
    MenuObjects m = open_shop();
    for (int i = 0; i < c.rat; ++i) m.shop->right();
    frame();
    m.shop->onclick_buy_rat();
    EXPECT_EQ(saved("GameScore"), c.left) << "rat " << c.rat;
    EXPECT_EQ(saved(progress::unlock_rat_key(c.rat).c_str()), 1);
    // Both the coins and the rat are on disk before the next frame: a game killed now keeps
    // the purchase whole.
    EXPECT_EQ(on_disk("GameScore"), c.left);
    EXPECT_EQ(on_disk(progress::unlock_rat_key(c.rat)), 1);
    EXPECT_FALSE(m.not_enough_cash->active_self());
    frame();
    EXPECT_EQ(m.score->text, std::to_string(c.left));
    EXPECT_FALSE(m.purchase->active_self());
    EXPECT_TRUE(m.next_button->active_self());
  }
}

TEST_F(ShopTest, ARatAlreadyOwnedIsNeverSoldAgain) {
  save(progress::kGameScore, 10000);
  MenuObjects m = open_shop();
  m.shop->onclick_buy_rat();  // rat 0 is free
  EXPECT_EQ(saved("GameScore"), 10000);
  m.shop->right();
  m.shop->onclick_buy_rat();
  m.shop->onclick_buy_rat();  // a second tap before the buy control hides
  EXPECT_EQ(saved("GameScore"), 9000);
  EXPECT_EQ(saved("unlock_rat1"), 1);
}

TEST_F(ShopTest, ConfirmingMakesTheRatThePlayersAndGoesHomeWithoutAnAdvertisement) {
  save(progress::unlock_rat_key(3), 1);
  MenuObjects m = open_shop();
  const uint64_t interstitials_before = ads(engine::AdKind::Interstitial);
  for (int i = 0; i < 3; ++i) m.shop->right();
  frame();
  m.shop->select();
  EXPECT_EQ(saved("Player"), 3);
  EXPECT_EQ(m.controller->number, menu::kMainPage);
  EXPECT_EQ(ads(engine::AdKind::Interstitial), interstitials_before);
  frame();
  EXPECT_EQ(m.skin->material(0), m.controller->rat_material[3]);
  EXPECT_FALSE(m.shop->enabled());
}

TEST_F(ShopTest, ALockedRatCannotBeConfirmed) {
  save(progress::kPlayer, 0);
  MenuObjects m = open_shop();
  m.shop->right();
  m.shop->select();
  EXPECT_EQ(saved("Player"), 0);
  EXPECT_EQ(m.controller->number, menu::kShopPage);
  EXPECT_TRUE(engine::Log::contains("camera_trns: rat 1 has not been bought"));
}

TEST_F(ShopTest, EveryVideoRequestReachesTheAdvertisingAndPaysNothing) {
  save(progress::kGameScore, 40);
  MenuObjects m = open_shop();
  engine::Advertising::of(world).set_loaded(engine::AdKind::Rewarded, false);
  m.shop->RewardVideo();  // none loaded: nothing shows, the player may ask again
  engine::Advertising::of(world).set_loaded(engine::AdKind::Rewarded, true);
  m.shop->RewardVideo();
  m.shop->RewardVideo();
  frames(2);
  EXPECT_EQ(ads(engine::AdKind::Rewarded), 3u);
  EXPECT_EQ(engine::Advertising::of(world).shown_count(engine::AdKind::Rewarded), 2u);
  EXPECT_EQ(saved("GameScore"), 40);
  for (int i = 1; i < camera_trns::kRatCount; ++i) {
    EXPECT_EQ(saved(progress::unlock_rat_key(i).c_str()), 0);
  }
}

TEST_F(ShopTest, TheCameraGlidesTowardTheViewOfTheRatInView) {
  MenuObjects m = open_shop();
  frames(300);
  EXPECT_LT(glm::distance(m.cam->position(), m.views[0]->position()), 1e-3f);
  m.shop->right();
  m.shop->right();
  const engine::Vec3 from = m.cam->position();
  const engine::Vec3 to = m.views[2]->position();
  frame();
  // One frame covers frame time x transition_speed of the remaining way.
  const float t = static_cast<float>(kStep) * m.shop->transition_speed;
  EXPECT_NEAR(glm::distance(m.cam->position(), glm::mix(from, to, t)), 0.0f, 1e-4f);
  EXPECT_EQ(m.shop->current_view.get(), m.views[2]);
  frames(300);
  EXPECT_LT(glm::distance(m.cam->position(), to), 1e-3f);
  const engine::Vec3 angles = m.cam->euler_angles();
  EXPECT_NEAR(angles.x, 10.0f, 0.05f);
  EXPECT_NEAR(angles.y, 40.0f, 0.05f);
}

// The "›" tapped in the shop's very first frame counts: the shop does not start over the rat
// in view a frame later.
TEST_F(ShopTest, ATapInTheShopsFirstFrameCounts) {
  MenuObjects m = build_menu();
  frame();
  m.controller->menuitem(menu::kShopPage);
  frame();          // the page shows and the menu hands the camera to the shop
  m.shop->right();  // the tap lands before the next frame
  frames(2);
  EXPECT_EQ(camera_trns::numb, 1);
  EXPECT_EQ(m.shop->current_view.get(), m.views[1]);
  EXPECT_EQ(m.price->text, "1000");
}

TEST_F(ShopTest, TheShopReopensOnTheRatLastViewedAndStartsFromTheFirstInANewLoad) {
  MenuObjects m = open_shop();
  m.shop->right();
  m.shop->right();
  m.controller->menuitem(menu::kMainPage);
  frames(2);
  m.controller->menuitem(menu::kShopPage);
  frames(2);
  EXPECT_EQ(camera_trns::numb, 2);
  EXPECT_EQ(m.shop->current_view.get(), m.views[2]);

  MenuObjects again = open_shop();
  EXPECT_EQ(camera_trns::numb, 0);
  EXPECT_EQ(again.shop->current_view.get(), again.views[0]);
}

}  // namespace
}  // namespace game::test
