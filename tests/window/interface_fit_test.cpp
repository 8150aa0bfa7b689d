// The shipped interface laid out as the window lays it out, at the window sizes players use,
// for every page of every level and of the menu and shop: nothing visible runs off the screen
// or covers another control, and every text fits its box and clears the key shown on its
// control. Text is measured with the interface's own font through Dear ImGui, as it is drawn.
//
// A level's pages are checked the worst way round: every control the rat's interactions can
// show is shown at once (one door control at a time: the two are never up together), with the
// hit indicators, and the banner the menu leaves up.

#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ads/advertising.h"
#include "engine/content/loader.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/input/key_names.h"
#include "engine/register_engine_components.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/button.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"
#include "engine/window/interface_font.h"
#include "engine/window/interface_layout.h"
#include "engine/window/key_badge.h"
#include "engine/window/text_measure.h"
#include "game/frontend/menu.h"
#include "game/level/gameplay.h"
#include "game/register_game_components.h"
#include "tests/window/shipped_game.h"

namespace {
using engine::Vec2;
using engine::window::ReferenceBox;

struct WindowSize {
  int width;
  int height;
};
// The shapes run from a window taller than it is wide to one at 20:9, so the pages are tried on a
// narrow canvas as well as on a very wide one.
constexpr WindowSize kSizes[] = {{640, 700}, {1024, 768}, {1280, 720}, {1920, 1080}, {2400, 1080}};

// Rounding in the placement of a box on screen: well under a screen pixel at any of the sizes.
constexpr float kSlack = 0.5f;

// Boxes that only touch, or that run into each other by no more than kSlack, do not overlap. With
// a ending at x = 100, a b that starts at 99.6 is let through (99.6 is not below 99.5), while one
// that starts at 99 counts, provided the heights meet too.
bool overlap(const ReferenceBox& a, const ReferenceBox& b) {
  return a.lo.x < b.hi.x - kSlack && b.lo.x < a.hi.x - kSlack && a.lo.y < b.hi.y - kSlack &&
         b.lo.y < a.hi.y - kSlack;
}
// Each edge of the inner box may stick out by kSlack: a left edge at -0.4 still lies within a
// screen that starts at 0, one at -0.6 does not.
bool within(const ReferenceBox& inner, const ReferenceBox& outer) {
  return inner.lo.x >= outer.lo.x - kSlack && inner.lo.y >= outer.lo.y - kSlack &&
         inner.hi.x <= outer.hi.x + kSlack && inner.hi.y <= outer.hi.y + kSlack;
}
std::string text_of(const ReferenceBox& b) {
  std::ostringstream s;
  s << "[" << b.lo.x << ", " << b.lo.y << " .. " << b.hi.x << ", " << b.hi.y << "]";
  return s.str();
}
// Walks up the parents and puts each name in front, so the path reads from the root down, like the
// paths that show() takes.
std::string path_of(const engine::Object& o) {
  std::string path = o.name();
  for (const engine::Object* p = o.parent(); p; p = p->parent()) path = p->name() + "/" + path;
  return path;
}
// Starts at b's parent, so an object is not its own ancestor.
bool is_ancestor(const engine::Object& a, const engine::Object& b) {
  for (const engine::Object* p = b.parent(); p; p = p->parent()) {
    if (p == &a) return true;
  }
  return false;
}

// Measuring needs an ImGui context and a built font atlas but no renderer, so these tests open no
// window of their own. Each test gets its own context and font.
class InterfaceFit : public engine::window::testing::ShippedGame {
 protected:
  void SetUp() override {
    ShippedGame::SetUp();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Dear ImGui would otherwise keep its settings in an imgui.ini in the working directory.
    io.IniFilename = nullptr;
    font_ = engine::window::add_interface_font(*io.Fonts);
    ASSERT_NE(font_, nullptr) << "the interface's font is not installed (scripts/setup.sh)";
    // No renderer backend is there to build the atlas, and the glyph widths used for measuring
    // exist only once it is built.
    ASSERT_TRUE(io.Fonts->Build());
  }
  // Takes things down in the reverse order of SetUp. The context owns the atlas and with it the
  // font, so font_ must not be used after this.
  void TearDown() override {
    ShippedGame::TearDown();
    ImGui::DestroyContext();
  }

  // Makes a new world each time, so a test can load again and start clean. The two frames let the
  // scene run before its layout is read.
  void load(int build_index) {
    make_world();
    load_scene(build_index);
    frames(2);
  }
  void frames(int n) {
    // Time advances by a fixed step and not by the clock, so the state a page reaches does not
    // depend on the speed of the machine.
    for (int i = 0; i < n; ++i) world_->step_frame(1.0 / 60.0);
  }
  void show(const char* path, bool on = true) {
    // A path that is not found fails the test but leaves only this function: the caller goes on to
    // its next control, and one run names every path that is missing.
    engine::Object* o = world_->find_object(path, true);
    ASSERT_NE(o, nullptr) << path;
    o->set_active(on);
  }
  // Every control and indicator the rat's interactions can show, all at once.
  void show_every_rat_control(bool open_door) {
    for (const char* path :
         {"Rat/HUD/Controls/PickBurger", "Rat/HUD/Controls/PickApple", "Rat/HUD/Controls/EatBurger",
          "Rat/HUD/Controls/EatApple", "Rat/HUD/Controls/DrinkButton",
          "Rat/HUD/Controls/AttackButton", "Rat/HUD/Controls/TearButton", "Rat/HUD/Bars/DrinkBox",
          "Rat/HUD/SafeAlert", "Rat/HUD/HitIndicators/HitLeft", "Rat/HUD/HitIndicators/HitRight",
          "Rat/HUD/HitIndicators/HitTop"}) {
      show(path);
    }
    // Exactly one of the two door controls ends up active, whatever state the scene left them in.
    show("Rat/HUD/Controls/OpenDoorButton", open_door);
    show("Rat/HUD/Controls/CloseDoorButton", !open_door);
    // Unlike the controls above, the prompt may be absent from a level, so a missing one is passed
    // over and not reported.
    if (engine::Object* prompt = world_->find_object("DoorPrompt", true)) prompt->set_active(true);
  }
  game::gameplay& level() {
    auto* g = world_->find_single<game::gameplay>();
    EXPECT_NE(g, nullptr);
    return *g;
  }

  // Every fault of the layout on a screen of this size, one line each.
  std::vector<std::string> faults(const char* page, WindowSize size) {
    // Everything below is in the units of the canvas that ScreenSpace derives from the window
    // size, not in screen pixels. Rectangles are resolved against that canvas, so the same scene
    // gives other boxes at another size.
    const engine::window::ScreenSpace s(size.width, size.height);
    const Vec2 canvas = s.canvas();
    const std::string where = std::string(page) + " at " + std::to_string(size.width) + "x" +
                              std::to_string(size.height) + ": ";
    // Collected afresh on each call, so whatever the test changed since the last call is seen
    // without stepping a frame.
    engine::window::InterfaceLayout layout;
    layout.collect(*world_);
    struct Placed {
      const engine::Object* object;  // null for an advertisement
      std::string name;
      ReferenceBox box;
    };
    // Filled by the first loop, which checks each element alone; the loop over pairs at the end
    // then compares what was gathered here.
    std::vector<Placed> placed;
    std::vector<std::string> out;
    const ReferenceBox screen{{0.0f, 0.0f}, canvas};
    for (const auto& e : layout.elements()) {
      const ReferenceBox box{e.rect->min_corner(canvas), e.rect->max_corner(canvas)};
      const std::string name = path_of(*e.object);
      // A backdrop covers the whole screen under what it carries; it covers no control.
      const bool backdrop = box.lo.x <= kSlack && box.lo.y <= kSlack &&
                            box.hi.x >= canvas.x - kSlack && box.hi.y >= canvas.y - kSlack;
      // Backdrops are held to this as well, and to the text checks below; they are left out only
      // of the comparison of pairs.
      if (!within(box, screen))
        out.push_back(where + name + " runs off the screen " + text_of(box));
      // The corners are swapped, so the box of an element without text has its low corner above
      // its high one, and a key badge lying inside the control cannot overlap it.
      ReferenceBox text_box{box.hi, box.lo};  // empty
      if (e.text && !e.text->text.empty()) {
        const Vec2 room = engine::window::measure_text(
            *font_, static_cast<float>(e.text->font_size), e.text->text);
        const Vec2 have = box.hi - box.lo;
        // A text of 210 x 30 in a box of 200 x 40 is a fault for its width alone. The message cuts
        // the fractions off, so a text of 200.8 in a box of 200 is reported with two equal
        // numbers.
        if (room.x > have.x + kSlack || room.y > have.y + kSlack) {
          out.push_back(where + name + ": \"" + e.text->text + "\" needs " +
                        std::to_string(static_cast<int>(room.x)) + " x " +
                        std::to_string(static_cast<int>(room.y)) + ", its box is " +
                        std::to_string(static_cast<int>(have.x)) + " x " +
                        std::to_string(static_cast<int>(have.y)));
        }
        // Left is the starting case. For a box from 100 to 300 and a text 80 wide, the text starts
        // at 100 when left aligned, at 160 when centred and at 220 when right aligned.
        float x = box.lo.x;
        if (e.text->alignment == engine::TextAlignment::Center) {
          x = 0.5f * (box.lo.x + box.hi.x - room.x);
        }
        if (e.text->alignment == engine::TextAlignment::Right) x = box.hi.x - room.x;
        // Every alignment centres the text vertically. The box built here is that of the text
        // itself, usually smaller than the control, so a key may sit in the control's free part.
        const float mid = 0.5f * (box.lo.y + box.hi.y);
        text_box = {{x, mid - 0.5f * room.y}, {x + room.x, mid + 0.5f * room.y}};
      }
      // Only the first key of a button has its badge checked, however many keys the button answers
      // to.
      if (e.button && !e.button->keys.empty()) {
        const auto badge = engine::window::place_key_badge(
            *font_, box.lo, box.hi, engine::key_label(e.button->keys.front()));
        const ReferenceBox b{badge.lo, badge.hi};
        if (!within(b, box)) out.push_back(where + name + ": its key runs off the control");
        if (overlap(b, text_box)) {
          out.push_back(where + name + ": its key " + std::string(badge.label) +
                        " covers its text \"" + e.text->text + "\"");
        }
      }
      // Kept out of the pairs, since a backdrop would overlap every control drawn on it that is
      // not its child.
      if (!backdrop) placed.push_back({e.object, name, box});
    }
    const auto* ads = world_->find_service<engine::Advertising>();
    // The banner takes up room only when it is both asked for and loaded. It has no object, so the
    // tests for ancestors are skipped and any control it touches is a fault.
    if (ads && ads->banner_visible() && ads->loaded(engine::AdKind::Banner)) {
      placed.push_back(
          {nullptr, "the banner advertisement", engine::window::AdvertLayout(canvas).banner});
    }
    // j starts after i, so each pair is compared once and nothing is compared with itself.
    for (size_t i = 0; i < placed.size(); ++i) {
      for (size_t j = i + 1; j < placed.size(); ++j) {
        const Placed& a = placed[i];
        const Placed& b = placed[j];
        if (a.object && b.object) {
          // A parent and what it carries share space by design, so here the fault is the reverse:
          // a descendant reaching outside. The continue keeps such a pair from the overlap test.
          if (is_ancestor(*a.object, *b.object)) {
            if (!within(b.box, a.box)) {
              out.push_back(where + b.name + " " + text_of(b.box) + " sticks out of " + a.name +
                            " " + text_of(a.box));
            }
            continue;
          }
          // The same rule with the roles exchanged, so the result does not rest on parents being
          // collected before their children.
          if (is_ancestor(*b.object, *a.object)) {
            if (!within(a.box, b.box)) {
              out.push_back(where + a.name + " sticks out of " + b.name);
            }
            continue;
          }
        }
        if (overlap(a.box, b.box)) {
          out.push_back(where + a.name + " " + text_of(a.box) + " and " + b.name + " " +
                        text_of(b.box) + " overlap");
        }
      }
    }
    return out;
  }

  // ADD_FAILURE does not end the test, so one run reports the faults of every size and of the
  // pages that follow.
  void expect_fits(const char* page) {
    for (const WindowSize& size : kSizes) {
      for (const std::string& f : faults(page, size)) ADD_FAILURE() << f;
    }
  }

  // Owned by the atlas of the current ImGui context; not to be freed here.
  ImFont* font_ = nullptr;
};

// The parameter is the scene's build index.
class LevelPages : public InterfaceFit, public ::testing::WithParamInterface<int> {};

TEST_P(LevelPages, FitEveryWindow) {
  // The level is loaded again for each door control, so the second pass does not inherit the pages
  // left open by the first.
  for (const bool open_door : {true, false}) {
    SCOPED_TRACE(open_door ? "with the open-door control" : "with the close-door control");
    load(GetParam());
    // The menu put up its banner before the level; it stays.
    world_->service<engine::Advertising>().show_banner();
    // No frame is stepped between this and the check, so nothing can hide the controls again
    // before they are measured.
    show_every_rat_control(open_door);
    expect_fits("the intro");
    level().open_first_task();
    expect_fits("the briefing");
    level().close_first_task();
    frames(1);
    // Shown once more because a frame has run since, and the level may have changed what is
    // visible.
    show_every_rat_control(open_door);
    expect_fits("the playing screen");
    level().open_task();
    frames(1);
    expect_fits("the task panel");
    level().close_task();
    frames(1);
    level().gameitem(4);
    frames(1);
    expect_fits("the pause page");
    level().gameitem(1);
    // No check stands between the two calls: the first is only a step on the way to the cleared
    // page.
    level().gameitem(3);
    frames(1);
    expect_fits("the cleared page");
    level().gameitem(2);
    frames(1);
    expect_fits("the failed page");
  }
}

// The end of the range is not included: the suite runs build indices 1 to 12, named Level1 to
// Level12. Index 0 is the menu, tested below.
INSTANTIATE_TEST_SUITE_P(Levels, LevelPages, ::testing::Range(1, 13),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Level" + std::to_string(info.param);
                         });

TEST_F(InterfaceFit, EveryPageOfTheMenuAndTheShopFitsEveryWindow) {
  load(0);
  auto* m = world_->find_single<game::menu>();
  ASSERT_NE(m, nullptr);
  // The count comes from the menu itself, so a page added there is checked without a change here.
  for (int page = 0; page < static_cast<int>(m->menuitems.size()); ++page) {
    m->menuitem(page);
    frames(1);
    // The notice is shown after the frame has run and right before the check, so that the shop is
    // measured with it up.
    if (page == 5) show("UI/Pages/Shop/NotEnoughCash");
    const std::string name = "menu page " + std::to_string(page) + " (" +
                             (m->menuitems[page] ? m->menuitems[page]->name() : "?") + ")";
    expect_fits(name.c_str());
  }
}

// The checks themselves: a layout with the faults they are there for.
TEST_F(InterfaceFit, FindsOverlapsTextTooWideAndKeysOverText) {
  // Starts from a real level that has no faults, so that whatever is found later comes from the
  // two changes made below.
  load(1);
  level().close_first_task();
  frames(1);
  engine::Object* tasks = world_->find_object("Pages/Playing/Buttons/TasksButton");
  engine::Object* pause = world_->find_object("Pages/Playing/Buttons/PauseButton");
  ASSERT_TRUE(tasks && pause);
  ASSERT_TRUE(faults("as shipped", {1280, 720}).empty());
  // Puts the pause button nearly on top of the tasks button, ten units away, and gives the latter
  // a text too long for its box, long enough to reach its key as well. No frame follows, so the
  // scene cannot undo either change.
  pause->get_component<engine::RectPlacement>()->offset =
      tasks->get_component<engine::RectPlacement>()->offset + engine::Vec3(0, 10, 0);
  tasks->get_component<engine::Text>()->text = "All of the tasks of this level";
  const auto found = faults("broken", {1280, 720});
  // Looks for a piece of a message in any of the faults, so the order and number of faults do not
  // matter.
  auto has = [&](const char* what) {
    for (const auto& f : found) {
      if (f.find(what) != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(has("overlap")) << ::testing::PrintToString(found);
  EXPECT_TRUE(has("\"All of the tasks of this level\" needs")) << ::testing::PrintToString(found);
  EXPECT_TRUE(has("covers its text")) << ::testing::PrintToString(found);
}

}  // namespace
