// The advertising, map-icon and touch-control packages as the game uses them.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/ads/ad_settings.h"
#include "engine/ads/advertising.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/mapicons/map_icon.h"
#include "engine/register_engine_components.h"
#include "engine/touch/touch_controls.h"

namespace engine {
namespace {

// Drives the advertising, map-icon and touch-control packages directly through a bare world,
// without loading a game scene. The constructor fills the registry first, so a test can add
// components as soon as its body starts. Each test calls a package and reads back its counters,
// record or settings; a frame is stepped only where removal is deferred. The log is static state
// shared between tests, so it is cleared and its echo silenced beforehand, and the echo is
// restored afterwards.
class PackagesTest : public ::testing::Test {
 protected:
  PackagesTest() {
    register_engine_components(registry);
    Log::set_echo(false);
    Log::clear();
  }
  ~PackagesTest() override { Log::set_echo(true); }

  // Must stay declared before world: members are built in declaration order, and world's
  // initialiser uses the registry.
  Registry registry;
  World world{registry};
};

TEST_F(PackagesTest, EveryRequestIsCountedAndShowsOnlyWhenLoaded) {
  Advertising& ads = Advertising::of(world);
  EXPECT_TRUE(ads.show_interstitial());
  ads.set_loaded(AdKind::Interstitial, false);
  EXPECT_FALSE(ads.show_interstitial());
  EXPECT_FALSE(ads.show_interstitial());
  EXPECT_TRUE(ads.show_rewarded());
  // A refused request still counts as a request: one shown and two refused give 3 requested
  // against 1 shown.
  EXPECT_EQ(ads.request_count(AdKind::Interstitial), 3u);
  EXPECT_EQ(ads.shown_count(AdKind::Interstitial), 1u);
  EXPECT_EQ(ads.request_count(AdKind::Rewarded), 1u);
  EXPECT_EQ(ads.request_count(AdKind::Banner), 0u);
  ASSERT_EQ(ads.record().size(), 4u);
  EXPECT_TRUE(ads.record()[0].shown);
  EXPECT_FALSE(ads.record()[1].shown);
  EXPECT_EQ(ads.record()[3].kind, AdKind::Rewarded);
}

TEST_F(PackagesTest, SceneSettingsDecideWhatIsLoadedAndCountTheScenesRequests) {
  Advertising& ads = Advertising::of(world);
  ads.show_banner();  // before the scene's settings exist
  Object& o = world.create_object("Ads");
  auto* settings = o.add_component<AdSettings>();
  settings->banner_loaded = false;
  EXPECT_FALSE(ads.show_banner());
  EXPECT_TRUE(ads.show_interstitial());
  // The banner asked for before the settings existed is missing from their count, so they hold 1
  // where the package holds 2.
  EXPECT_EQ(settings->banner_requests, 1);
  EXPECT_EQ(settings->banners_shown, 0);
  EXPECT_EQ(settings->interstitial_requests, 1);
  EXPECT_EQ(settings->interstitials_shown, 1);
  EXPECT_EQ(ads.request_count(AdKind::Banner), 2u);
  EXPECT_TRUE(ads.banner_visible());  // the first one, shown before
  ads.hide_banner();
  EXPECT_FALSE(ads.banner_visible());
}

TEST_F(PackagesTest, RecordKeepsTheLatestRequestsButCountsThemAll) {
  Advertising& ads = Advertising::of(world);
  // Goes past the limit three times over, so the record has to be trimmed repeatedly. The bounds
  // below let a trim drop up to half the entries, while the counter must still equal n.
  const size_t n = Advertising::kKeptRequests * 3 + 7;
  for (size_t i = 0; i < n; ++i) ads.show_interstitial();
  EXPECT_EQ(ads.request_count(AdKind::Interstitial), n);
  EXPECT_LE(ads.record().size(), Advertising::kKeptRequests);
  EXPECT_GE(ads.record().size(), Advertising::kKeptRequests / 2);
}

TEST_F(PackagesTest, RemovingAnIconTakesItOffTheMapAtOnce) {
  Object& burger = world.create_object("Burger");
  auto* icon = burger.add_component<MapIcon>();
  Object& plate = world.create_object("Plate");
  plate.add_component<MapIcon>();
  Object& plain = world.create_object("Plain");
  std::vector<MapIcon*> shown;
  shown_map_icons(world, shown);
  EXPECT_EQ(shown.size(), 2u);

  EXPECT_TRUE(remove_map_icon(burger));
  EXPECT_TRUE(icon->removed());
  // The same vector is passed again; a size of 1 shows that its old contents are replaced, not
  // appended to.
  shown_map_icons(world, shown);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(&shown[0]->object(), &plate);
  EXPECT_FALSE(remove_map_icon(burger));  // already gone
  EXPECT_FALSE(remove_map_icon(plain));

  // Taken while the removed component still exists. After the step the raw pointer must not be
  // used, but the handle can still be tested.
  Handle<MapIcon> handle(icon);
  world.step_frame(1.0 / 60.0);
  EXPECT_FALSE(handle);                      // the component goes at the end of the frame
  EXPECT_FALSE(burger.destroy_requested());  // the object stays
}

TEST_F(PackagesTest, TouchAxesAreReadAndTheirSpeedsSetByName) {
  TouchControls& touch = TouchControls::of(world);
  EXPECT_EQ(touch.axis("Vertical"), 0.0f);
  EXPECT_EQ(touch.axis_speed("Vertical"), 1.0f);
  world.input().set_axis("Vertical", -0.25f);
  EXPECT_EQ(touch.axis("Vertical"), -0.25f);
  touch.set_axis_speed("Vertical", 3.0f);
  EXPECT_EQ(world.input().axis_speed("Vertical"), 3.0f);
  EXPECT_EQ(touch.axis_speed("Horizontal"), 1.0f);

  // Not-a-number and negative speeds are both refused, and the earlier 3.0 stays in force.
  touch.set_axis_speed("Vertical", std::nanf(""));
  touch.set_axis_speed("Vertical", -2.0f);
  EXPECT_EQ(touch.axis_speed("Vertical"), 3.0f);
  EXPECT_TRUE(Log::contains("touch: axis \"Vertical\": refused speed"));

  EXPECT_TRUE(touch.ui_compatible());
  touch.set_ui_compatible(false);
  EXPECT_FALSE(touch.ui_compatible());
}

}  // namespace
}  // namespace engine
