// The promotion panel, the click sound's volume, quality by device memory, the touch controls'
// interface switch and the empty component.

#include <set>

#include "engine/content/loader.h"
#include "menu_shop_fixture.h"

namespace game::test {
namespace {

// Checks the promotion panel's timing, choice and store pages, then the click sound, the quality
// tiers, the touch switch and a component without fields. Most tests build a small scene, add the
// component under test and step frames so that it starts and updates, then read the result from
// the objects, the platform or the log. Panel tests keep their panels in panels_ and judge the
// outcome by which of them are active. Tuning tests set the device memory before the first frame,
// because the tuning is applied once, at scene start.
class PromoTest : public MenuTest {
 protected:
  // Starts scene 0 and builds a host whose child panels are listed in the component's ads. Panels
  // are appended to panels_, so a test that calls this again has to clear the vector first, or the
  // old panels would be listed too. The list is filled after the component is added but before any
  // frame has run.
  Randomonoff& promotion(int panels) {
    start_scene(0);
    engine::Object& host = object("Promo");
    for (int i = 0; i < panels; ++i) panels_.push_back(&object("Panel" + std::to_string(i), &host));
    auto* r = host.add_component<Randomonoff>();
    for (auto* p : panels_) r->ads.push_back(p);
    return *r;
  }
  // Reads the panels' own active flags rather than trusting shown_panel(). Gives the index of the
  // single active panel, -1 when none is active and -2 when several are: off, on, off gives 1,
  // while on, on, off gives -2.
  int shown() const {
    int shown = -1;
    for (size_t i = 0; i < panels_.size(); ++i) {
      if (!panels_[i]->active_self()) continue;
      if (shown >= 0) return -2;  // several
      shown = static_cast<int>(i);
    }
    return shown;
  }

  std::vector<engine::Object*> panels_;
};

TEST_F(PromoTest, APanelIsChosenHalfASecondAfterStartAndAgainEveryThreeSeconds) {
  world.random().set_seed(7);
  Randomonoff& r = promotion(3);
  frame();
  // Stops just short of the half second; the further 0.06 s takes the total to 0.52 s, past the
  // first change.
  run_for(0.46);
  EXPECT_EQ(shown(), -2);  // the scene's own state until the first change
  run_for(0.06);
  EXPECT_GE(shown(), 0);
  EXPECT_EQ(shown(), r.shown_panel());
  // The next change comes three seconds later: turn every panel on, and it leaves one.
  for (auto* p : panels_) p->set_active(true);
  // Counted from 0.52 s, this reaches 3.46 s, just before the change due at 3.5 s; the next 0.06 s
  // reaches 3.52 s.
  run_for(2.94);
  EXPECT_EQ(shown(), -2);
  run_for(0.06);
  EXPECT_GE(shown(), 0);
}

TEST_F(PromoTest, EveryPanelTakesItsTurnWhateverTheirNumber) {
  for (int n : {1, 2, 5}) {
    panels_.clear();
    world.random().set_seed(11);
    Randomonoff& r = promotion(n);
    frame();
    std::set<int> seen;
    // Calls the change directly, so no time has to pass. Sixty choices among at most five panels
    // leave ample room for every index to turn up, and the fixed seed keeps the outcome
    // repeatable.
    for (int i = 0; i < 60; ++i) {
      r.adchange();
      ASSERT_GE(shown(), 0) << n << " panels";
      seen.insert(shown());
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(n)) << n << " panels";
  }
}

TEST_F(PromoTest, WithoutPanelsNothingHappens) {
  Randomonoff& r = promotion(0);
  // Long enough to pass both the first change at 0.5 s and the next at 3.5 s with an empty list.
  run_for(4.0);
  r.adchange();
  EXPECT_EQ(r.shown_panel(), 0);
  EXPECT_TRUE(world.platform().opened_urls().empty());
}

TEST_F(PromoTest, EachSlotOpensItsStorePageAndOtherValuesNothing) {
  Randomonoff& r = promotion(2);
  frame();
  // The valid slots are 0 to 4. The values just outside, -1 and 5, must add nothing, so exactly
  // five addresses are opened, in slot order.
  for (int slot = 0; slot < Randomonoff::kSlotCount; ++slot) r.AdsButton(slot);
  r.AdsButton(-1);
  r.AdsButton(5);
  const auto& opened = world.platform().opened_urls();
  ASSERT_EQ(opened.size(), 5u);
  const std::vector<std::string> pages = Randomonoff::default_store_pages();
  for (size_t i = 0; i < opened.size(); ++i) {
    EXPECT_EQ(opened[i], pages[i]);
    EXPECT_TRUE(engine::Platform::is_openable_url(opened[i]));
  }
}

TEST_F(PromoTest, AnAddressThatIsNotWebIsNamedAtLoadAndNeverOpened) {
  start_scene(0);
  engine::Object& host = object("Promo");
  auto* r = host.add_component<Randomonoff>();  // loaded with the five pages
  EXPECT_FALSE(engine::Log::contains("Randomonoff"));
  // What a scene might carry: a script address and too few slots.
  engine::Object& other = object("BadPromo");
  // The addresses are checked when the component becomes active. Keeping the object inactive lets
  // the test replace the default pages first; otherwise the check would see the five good ones.
  other.set_active(false);
  auto* bad = other.add_component<Randomonoff>();
  bad->store_pages = {"https://example.com/game", "file:///etc/passwd"};
  other.set_active(true);
  EXPECT_TRUE(engine::Log::contains(
      "Randomonoff on \"BadPromo\": store_pages[1] \"file:///etc/passwd\" is not an http or "
      "https address"));
  EXPECT_TRUE(engine::Log::contains("store_pages holds 2 addresses"));
  // Slot 1 holds an address of the wrong kind and slot 3 lies beyond the two entries, so only slot
  // 0 opens a page.
  bad->AdsButton(1);
  bad->AdsButton(3);
  bad->AdsButton(0);
  ASSERT_EQ(world.platform().opened_urls().size(), 1u);
  EXPECT_EQ(world.platform().opened_urls()[0], "https://example.com/game");
  EXPECT_TRUE(engine::Log::contains("slot 3 has no store page"));
  (void)r;
}

TEST_F(MenuTest, TheClickSoundFollowsTheMenusSoundSwitch) {
  MenuObjects m = build_menu();
  engine::Object& click = object("Click");
  auto* source = click.add_component<engine::AudioSource>();
  // Starts at full volume, so that the silence expected below can only come from the component.
  source->volume = 1.0f;
  click.add_component<buton_vol>();
  frames(2);
  EXPECT_EQ(source->volume, 0.0f);  // a fresh install is silent
  m.controller->Soundon();
  frame();
  EXPECT_EQ(source->volume, 1.0f);
  m.controller->main_sound = 7;  // any value but 0 is on
  frame();
  EXPECT_EQ(source->volume, 1.0f);
  m.controller->Soundoff();
  frame();
  EXPECT_EQ(source->volume, 0.0f);
}

TEST_F(MenuTest, OutsideTheMenuTheClickSoundFollowsTheSavedSwitch) {
  start_scene(1);
  engine::Object& click = object("Click");
  auto* source = click.add_component<engine::AudioSource>();
  click.add_component<buton_vol>();
  // No menu is built in this test, so the saved value is what decides. Changing it again below
  // takes effect at the next frame, without a restart.
  save(progress::kMainSound, 1);
  frames(2);
  EXPECT_EQ(source->volume, 1.0f);
  save(progress::kMainSound, 0);
  frame();
  EXPECT_EQ(source->volume, 0.0f);
}

TEST(QualityTiers, FollowDeviceMemory) {
  struct Case {
    int memory_mb;
    int quality;
    bool shadows_off;
    float far_clip;
  };
  // The cases sit on and around the steps at 1000, 2000 and 3000 MB; a value on a step belongs to
  // the upper tier, so 1999 gives quality 2 and 2000 gives 3. Sight lengthens only at the first
  // step, and shadows are left alone only from the last.
  const Case cases[] = {
      {0, 1, true, 100},    {512, 1, true, 100},   {999, 1, true, 100},   {1000, 2, true, 200},
      {1001, 2, true, 200}, {1999, 2, true, 200},  {2000, 3, true, 200},  {2001, 3, true, 200},
      {2999, 3, true, 200}, {3000, 4, false, 200}, {8192, 4, false, 200},
  };
  for (const Case& c : cases) {
    const QualityTier tier = quality_tier(c.memory_mb);
    EXPECT_EQ(tier.quality_level, c.quality) << c.memory_mb << " MB";
    EXPECT_EQ(tier.disable_shadows, c.shadows_off) << c.memory_mb << " MB";
    EXPECT_EQ(tier.far_clip, c.far_clip) << c.memory_mb << " MB";
  }
}

class TuningTest : public MenuTest {
 protected:
  struct Cameras {
    engine::Camera* live;
    engine::Camera* disabled;
    engine::Camera* inactive;
  };
  // Set the device memory before calling this. The cameras get their states before the tuning
  // component is added, so its start already finds one disabled and one inactive. The far clip of
  // 555 matches no tier, which makes an untouched camera easy to tell from a tuned one.
  Cameras scene_cameras() {
    start_scene(0);
    Cameras c;
    c.live = camera("Live").get_component<engine::Camera>();
    c.disabled = camera("Disabled").get_component<engine::Camera>();
    c.disabled->set_enabled(false);
    engine::Object& off = camera("Inactive");
    c.inactive = off.get_component<engine::Camera>();
    off.set_active(false);
    for (engine::Camera* cam : {c.live, c.disabled, c.inactive}) cam->far_clip = 555.0f;
    object("Tuning").add_component<OptimizeGame>();
    return c;
  }
};

TEST_F(TuningTest, ASmallDeviceGetsTheLowestPresetNoShadowsAndShortSight) {
  engine::Graphics& g = world.platform().graphics;
  g.device_memory_mb = 999;
  g.shadows = true;
  Cameras c = scene_cameras();
  frame();
  EXPECT_EQ(g.quality_level, 1);
  EXPECT_FALSE(g.shadows);
  EXPECT_EQ(c.live->far_clip, 100.0f);
  // Only the cameras live when the scene starts.
  EXPECT_EQ(c.disabled->far_clip, 555.0f);
  EXPECT_EQ(c.inactive->far_clip, 555.0f);
}

TEST_F(TuningTest, ALargeDeviceKeepsItsShadowsAsConfigured) {
  engine::Graphics& g = world.platform().graphics;
  g.device_memory_mb = 3000;
  // Both settings are tried because the top tier must neither switch shadows off nor switch them
  // on. The quality level goes back to 0 so that the second pass has to set it again.
  for (bool configured : {true, false}) {
    g.shadows = configured;
    g.quality_level = 0;
    Cameras c = scene_cameras();
    frame();
    EXPECT_EQ(g.quality_level, 4);
    EXPECT_EQ(g.shadows, configured);
    EXPECT_EQ(c.live->far_clip, 200.0f);
  }
}

TEST_F(TuningTest, RunsOnceWhenItsSceneStarts) {
  engine::Graphics& g = world.platform().graphics;
  g.device_memory_mb = 2999;
  Cameras c = scene_cameras();
  frame();
  EXPECT_EQ(g.quality_level, 3);
  // Overwrites what the tuning has just set; if it ran again in a later frame, 200 and 3 would
  // come back.
  c.live->far_clip = 42.0f;
  g.quality_level = 2;
  frames(3);
  EXPECT_EQ(c.live->far_clip, 42.0f);
  EXPECT_EQ(g.quality_level, 2);
}

TEST_F(MenuTest, ACompatibilityControlSwitchesTheTouchControls) {
  start_scene(0);
  engine::Object& host = object("Settings");
  host.add_component<UICompatibility>();
  auto* off = object("StickFirst").add_component<engine::Button>();
  engine::Binding b = call(host, "UICompatibility", "SetCompatibility");
  b.arg = engine::Value::of_bool(false);
  // The list stores a copy of the binding, so changing b.arg for the second button leaves this one
  // passing false.
  off->on_click.push_back(b);
  auto* on = object("ButtonsFirst").add_component<engine::Button>();
  b.arg = engine::Value::of_bool(true);
  on->on_click.push_back(b);
  frame();
  engine::TouchControls& touch = engine::TouchControls::of(world);
  EXPECT_TRUE(touch.ui_compatible());
  // The controls start out compatible, so the switch to false comes first; clicking the other
  // button first would change nothing visible.
  ASSERT_TRUE(off->click());
  EXPECT_FALSE(touch.ui_compatible());
  ASSERT_TRUE(on->click());
  EXPECT_TRUE(touch.ui_compatible());
  EXPECT_FALSE(engine::Log::contains("cannot"));
}

TEST_F(MenuTest, TheEmptyComponentLoadsFromContentWithNoFields) {
  const engine::TypeInfo* type = registry.find("NewBehaviourScript");
  ASSERT_NE(type, nullptr);
  EXPECT_TRUE(type->fields.empty());
  EXPECT_TRUE(type->operations.empty());
  start_scene(0);
  engine::Object& o = object("Marker");
  // Added through the type found by name, not through the C++ class. The frames that follow check
  // only that such a component can live in a running scene.
  ASSERT_NE(world.add_component(o, *type), nullptr);
  frames(2);
}

}  // namespace
}  // namespace game::test
