// The interface drawn into an offscreen framebuffer and read back: images with their fill,
// canvases in order, texts where their alignment puts them, the map with its icons, the
// advertisement placeholders and the overlay box.

#include <gtest/gtest.h>

#include "engine/ads/advertising.h"
#include "engine/mapicons/map_icon.h"
#include "engine/render/renderer.h"
#include "engine/ui/overlay.h"
#include "tests/support/case_names.h"
#include "tests/window/interface_fixture.h"

namespace engine::window::testing {
namespace {

using DrawTest = InterfaceTest;

class FillTest : public DrawTest {
 protected:
  // The red run of a row (across) or a column of the last frame: first pixel and length.
  struct Run {
    int first = -1;
    int length = 0;
  };
  Run run(bool across, int fixed) const {
    Run r;
    const int n = across ? kWidth : kHeight;
    for (int i = 0; i < n; ++i) {
      const Rgb p = across ? pixel(i, fixed) : pixel(fixed, i);
      if (p.near(255, 0, 0)) {
        if (r.first < 0) r.first = i;
        ++r.length;
      }
    }
    return r;
  }
};

struct FillCase {
  float fill;
  bool horizontal;
  int drawn;  // screen pixels of the bar's length that show
};
void PrintTo(const FillCase& c, std::ostream* os) {
  *os << "fill " << c.fill << (c.horizontal ? " across" : " up") << " shows " << c.drawn
      << " pixels";
}

class ImageFill : public FillTest, public ::testing::WithParamInterface<FillCase> {};

// The bar is 400 x 200 reference pixels centred on the canvas: 200 x 100 on this screen, its left
// edge at x 220 and its bottom edge at y 230.
TEST_P(ImageFill, ChangesTheDrawnLengthFromTheLeftOrTheBottom) {
  const FillCase c = GetParam();
  Object& bar = element("Bar", Vec2(640.0f, 360.0f), Vec2(400.0f, 200.0f));
  Image& img = image(bar, Vec3(1.0f, 0.0f, 0.0f));
  img.fill_horizontal = c.horizontal;
  img.set_fill(c.fill);
  frame();
  const Run r = c.horizontal ? run(true, 180) : run(false, 320);
  EXPECT_NEAR(r.length, c.drawn, 1) << "fill " << c.fill;
  if (c.drawn > 0) {
    if (c.horizontal) {
      EXPECT_NEAR(r.first, 220, 1);
    } else {
      EXPECT_NEAR(r.first + r.length, 230, 1);  // grows up from the bottom edge
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fills, ImageFill,
                         ::testing::Values(FillCase{1.0f, true, 200}, FillCase{0.5f, true, 100},
                                           FillCase{0.25f, true, 50}, FillCase{0.0f, true, 0},
                                           FillCase{1.0f, false, 100}, FillCase{0.3f, false, 30}),
                         [](const auto& info) {
                           return (info.param.horizontal ? "Across" : "Up") +
                                  test_support::number_name(info.param.fill);
                         });

TEST_F(FillTest, AFillChangedBetweenFramesChangesTheWidthOfTheNextFrame) {
  Object& bar = element("Bar", Vec2(640.0f, 360.0f), Vec2(400.0f, 200.0f));
  Image& img = image(bar, Vec3(1.0f, 0.0f, 0.0f));
  frame();
  const int full = run(true, 180).length;
  img.set_fill(0.6f);
  frame();
  const int part = run(true, 180).length;
  EXPECT_NEAR(full, 200, 1);
  EXPECT_NEAR(part, 120, 1);
}

TEST_F(DrawTest, CanvasesDrawInSortOrderAndOnlyWhileActive) {
  // The canvas made first sorts above the later one; the later one would win on scene order.
  canvas_->get_component<Canvas>()->sort_order = 5;
  image(element("Green", Vec2(640.0f, 360.0f), Vec2(1280.0f, 720.0f)), Vec3(0.0f, 1.0f, 0.0f));
  Object& low = world_->create_object("LowCanvas");
  low.add_component<Canvas>()->sort_order = 1;
  Image& red = image(element("Red", Vec2(640.0f, 360.0f), Vec2(1280.0f, 720.0f), &low),
                     Vec3(1.0f, 0.0f, 0.0f));
  frame();
  EXPECT_TRUE(pixel(320, 180).near(0, 255, 0));

  canvas_->set_active(false);
  frame();
  EXPECT_TRUE(pixel(320, 180).near(255, 0, 0));

  red.set_enabled(false);
  frame();
  EXPECT_TRUE(pixel(320, 180).near(0, 0, 0));
}

struct AlignCase {
  TextAlignment alignment;
  int lo, hi;  // where the middle of the lit pixels must fall, in screen x
};
const char* name_of(TextAlignment alignment) {
  switch (alignment) {
    case TextAlignment::Left:
      return "Left";
    case TextAlignment::Center:
      return "Center";
    case TextAlignment::Right:
      return "Right";
  }
  return "Unknown";
}
void PrintTo(const AlignCase& c, std::ostream* os) {
  *os << name_of(c.alignment) << ", its middle in x " << c.lo << " to " << c.hi;
}

class TextAlign : public DrawTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(TextAlign, PutsTheLineWhereItsAlignmentSays) {
  // 800 reference pixels wide (400 on screen, x 120 to 520), a short line in it.
  Object& o = element("Label", Vec2(640.0f, 360.0f), Vec2(800.0f, 100.0f));
  auto* text = o.add_component<Text>();
  text->text = "MMMM";
  text->font_size = 60;
  text->alignment = GetParam().alignment;
  frame();
  long sum = 0;
  int lit = 0;
  for (int y = 150; y < 210; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (pixel(x, y).r > 128) {
        sum += x;
        ++lit;
      }
    }
  }
  ASSERT_GT(lit, 50) << "no text was drawn";
  const int middle = static_cast<int>(sum / lit);
  EXPECT_GE(middle, GetParam().lo);
  EXPECT_LE(middle, GetParam().hi);
}

INSTANTIATE_TEST_SUITE_P(Alignments, TextAlign,
                         ::testing::Values(AlignCase{TextAlignment::Left, 120, 250},
                                           AlignCase{TextAlignment::Center, 290, 350},
                                           AlignCase{TextAlignment::Right, 390, 520}),
                         [](const auto& info) {
                           return std::string(name_of(info.param.alignment));
                         });

TEST_F(DrawTest, AnUnclickableButtonShowsDimmed) {
  Object& o = element("Go", Vec2(640.0f, 360.0f), Vec2(200.0f, 100.0f));
  image(o, Vec3(1.0f, 1.0f, 1.0f));
  Button& b = button(o);
  frame();
  const int lit = pixel(320, 180).r;
  b.clickable = false;
  frame();
  const int dim = pixel(320, 180).r;
  EXPECT_GT(lit, 240);
  EXPECT_LT(dim, 160);
}

class MapTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    bindings_.map_object = "UI/Map";
    // The floor: a 10 x 10 box about the origin, so the map spans 10.5 m each way.
    floor_mesh_.name = "box";
    floor_mesh_.primitive = "box";
    Object& floor = world_->create_object("Floor");
    floor.set_local_scale(Vec3(10.0f, 0.2f, 10.0f));
    floor.add_component<Renderer>()->mesh = &floor_mesh_;
    // The map: 400 x 400 reference pixels centred on the canvas, 200 x 200 on screen.
    map_ = &element("Map", Vec2(640.0f, 360.0f), Vec2(400.0f, 400.0f));
    image(*map_, Vec3(0.1f, 0.1f, 0.1f));
  }
  // Screen pixel of a world point on that map.
  static std::pair<int, int> on_map(float x, float z) {
    const float u = 0.5f + x / 10.5f;
    const float v = 0.5f + z / 10.5f;
    return {sx(440.0f + u * 400.0f), sy(160.0f + v * 400.0f)};
  }
  MapIcon& mark(const char* name, Vec3 at, Vec3 color) {
    Object& o = world_->create_object(name);
    o.set_position(at);
    auto* icon = o.add_component<MapIcon>();
    icon->color = color;
    icon->size = 24.0f;
    return *icon;
  }
  Mesh floor_mesh_;
  Object* map_ = nullptr;
};

TEST_F(MapTest, ShowsEachMarkedObjectWhereItIsUntilItsIconIsRemoved) {
  MapIcon& burger = mark("burger", Vec3(4.0f, 0.0f, 4.0f), Vec3(1.0f, 1.0f, 0.0f));
  mark("apple", Vec3(-3.0f, 0.0f, 2.0f), Vec3(0.0f, 1.0f, 1.0f));
  frame();
  const auto [bx, by] = on_map(4.0f, 4.0f);
  const auto [ax, ay] = on_map(-3.0f, 2.0f);
  EXPECT_TRUE(pixel(bx, by).near(255, 255, 0)) << bx << "," << by;
  EXPECT_TRUE(pixel(ax, ay).near(0, 255, 255)) << ax << "," << ay;
  // North up: the apple (z 2) shows lower on the screen than the burger (z 4).
  EXPECT_GT(ay, by);

  burger.remove();
  frame();
  EXPECT_TRUE(pixel(bx, by).near(25, 25, 25));
  EXPECT_TRUE(pixel(ax, ay).near(0, 255, 255));
}

TEST_F(MapTest, DrawsNoIconsWhileTheMapIsHidden) {
  mark("burger", Vec3(4.0f, 0.0f, 4.0f), Vec3(1.0f, 1.0f, 0.0f));
  map_->set_active(false);
  frame();
  const auto [bx, by] = on_map(4.0f, 4.0f);
  EXPECT_TRUE(pixel(bx, by).near(0, 0, 0));
}

struct AdCase {
  AdKind kind;
  int x, y;  // a screen pixel the placeholder covers
  Rgb color;
};
void PrintTo(const AdCase& c, std::ostream* os) {
  *os << ad_kind_name(c.kind) << " at (" << c.x << ", " << c.y << ")";
}

class AdPlaceholder : public DrawTest, public ::testing::WithParamInterface<AdCase> {};

TEST_P(AdPlaceholder, ShowsOnlyWhenLoaded) {
  const AdCase c = GetParam();
  Advertising& ads = Advertising::of(*world_);
  ads.set_loaded(c.kind, false);
  ads.request(c.kind);
  frame();
  EXPECT_FALSE(pixel(c.x, c.y).near(c.color.r, c.color.g, c.color.b)) << "shown while not loaded";
  EXPECT_FALSE(drawer().interstitial_open() || drawer().rewarded_open());

  ads.set_loaded(c.kind, true);
  ads.request(c.kind);
  frame();
  EXPECT_TRUE(pixel(c.x, c.y).near(c.color.r, c.color.g, c.color.b))
      << "found " << pixel(c.x, c.y).r << "," << pixel(c.x, c.y).g << "," << pixel(c.x, c.y).b;
}

INSTANTIATE_TEST_SUITE_P(Kinds, AdPlaceholder,
                         ::testing::Values(AdCase{AdKind::Banner, 250, 338, {30, 90, 160}},
                                           AdCase{AdKind::Interstitial, 40, 40, {20, 110, 70}},
                                           AdCase{AdKind::Rewarded, 200, 220, {70, 40, 110}}),
                         [](const auto& info) {
                           return test_support::case_name(ad_kind_name(info.param.kind));
                         });

TEST_F(DrawTest, TheInterstitialTakesEveryTapUntilThePlayerClosesIt) {
  Object& o = element("Go", Vec2(640.0f, 360.0f), Vec2(200.0f, 100.0f));
  image(o, Vec3(1.0f, 1.0f, 1.0f));
  button(o);
  Advertising::of(*world_).show_interstitial();
  frame();
  ASSERT_TRUE(drawer().interstitial_open());
  const double before = world_->time().game_time;

  EXPECT_TRUE(click(Vec2(640.0f, 360.0f)));
  frame();
  EXPECT_TRUE(calls(o).empty()) << "the button under the advertisement took the tap";
  EXPECT_GT(world_->time().game_time, before) << "the game stood still behind the advertisement";

  EXPECT_TRUE(click(Vec2(1215.0f, 665.0f)));  // its close control, top right
  frame();
  EXPECT_FALSE(drawer().interstitial_open());
  EXPECT_TRUE(pixel(320, 180).near(255, 255, 255));
  click(Vec2(640.0f, 360.0f));
  frame();
  EXPECT_EQ(calls(o), (std::vector<std::string>{"press", "release", "click"}));
}

TEST_F(DrawTest, TheOverlayBoxShowsWithItsText) {
  // What a component draws in OnOverlay stays up until the next frame's drawing begins.
  drawer().begin_frame(kWidth, kHeight);
  world_->step_frame(kFrame);
  world_->service<Overlay>().box(300, 0, 100, 25, "60");
  render(0.5f);
  int dark = 0, bright = 0;
  for (int y = 1; y < 24; ++y) {
    for (int x = 301; x < 399; ++x) {
      const Rgb p = pixel(x, y);
      dark += p.r < 80;
      bright += p.r > 200;
    }
  }
  EXPECT_GT(dark, 500) << "no box";
  EXPECT_GT(bright, 10) << "no text";
  EXPECT_TRUE(pixel(200, 12).near(127, 127, 127)) << "the box spilled beyond its size";
}

}  // namespace
}  // namespace engine::window::testing
