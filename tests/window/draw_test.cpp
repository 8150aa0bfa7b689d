// The 3D scene as the live camera sees it: meshes, material colours, the far clip, shadows and
// what is not drawn. Each test draws into a hidden window and reads the frame back.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/register_engine_components.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/window/gl_mesh.h"
#include "engine/window/scene_draw.h"
#include "engine/window/window.h"
#include "tests/support/case_names.h"

namespace engine::window {
namespace {

// ---- the shapes, without a graphics card ---------------------------------------------------

struct Extent {
  Vec3 lo{1e9f}, hi{-1e9f};
};

Extent extent_of(const std::vector<GlMeshes::Vertex>& v) {
  Extent e;
  for (const auto& x : v) {
    e.lo = glm::min(e.lo, x.position);
    e.hi = glm::max(e.hi, x.position);
  }
  return e;
}

struct ShapeCase {
  const char* primitive;
  Vec3 half;  // half the size along x, y, z
};
void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << c.primitive;
}

class PrimitiveShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(PrimitiveShape, HasTheUnitSizeOfItsColliderAndWholeTriangles) {
  const ShapeCase& c = GetParam();
  Mesh mesh;
  mesh.name = c.primitive;
  mesh.primitive = c.primitive;
  std::vector<GlMeshes::Vertex> v;
  std::vector<uint32_t> idx;
  GlMeshes::build(mesh, v, idx);
  ASSERT_FALSE(v.empty());
  ASSERT_FALSE(idx.empty());
  EXPECT_EQ(idx.size() % 3, 0u);
  for (uint32_t i : idx) ASSERT_LT(i, v.size());
  const Extent e = extent_of(v);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(e.hi[axis], c.half[axis], 1e-4f) << c.primitive << " axis " << axis;
    EXPECT_NEAR(e.lo[axis], c.half[axis] == 0.0f ? 0.0f : -c.half[axis], 1e-4f)
        << c.primitive << " axis " << axis;
  }
  for (const auto& x : v) EXPECT_NEAR(glm::length(x.normal), 1.0f, 1e-4f) << c.primitive;
  // Wound outward, so that back faces can be skipped: every shape is convex round its centre.
  if (std::string(c.primitive) == "plane") return;
  for (size_t t = 0; t < idx.size(); t += 3) {
    const Vec3 a = v[idx[t]].position, b = v[idx[t + 1]].position, d = v[idx[t + 2]].position;
    const Vec3 n = glm::cross(b - a, d - a);
    if (glm::length(n) < 1e-9f) continue;  // a pole's sliver
    ASSERT_GT(glm::dot(n, (a + b + d) / 3.0f), 0.0f) << c.primitive << " triangle " << t / 3;
  }
}

INSTANTIATE_TEST_SUITE_P(Primitives, PrimitiveShape,
                         ::testing::Values(ShapeCase{"box", {0.5f, 0.5f, 0.5f}},
                                           ShapeCase{"sphere", {0.5f, 0.5f, 0.5f}},
                                           ShapeCase{"capsule", {0.5f, 1.0f, 0.5f}},
                                           ShapeCase{"cylinder", {0.5f, 1.0f, 0.5f}},
                                           ShapeCase{"plane", {0.5f, 0.0f, 0.5f}}),
                         [](const auto& info) { return std::string(info.param.primitive); });

TEST(TriangleMesh, IsDrawnFacetedWithTheFaceNormalOnEveryCorner) {
  Mesh mesh;
  mesh.name = "wedge";
  mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  mesh.indices = {0, 1, 2, 0, 2, 3, 0, 0, 0};  // the last one is degenerate
  std::vector<GlMeshes::Vertex> v;
  std::vector<uint32_t> idx;
  GlMeshes::build(mesh, v, idx);
  ASSERT_EQ(v.size(), 9u);
  ASSERT_EQ(idx.size(), 9u);
  for (int t = 0; t < 3; ++t) {
    const Vec3 n = v[t * 3].normal;
    EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f);
    for (int k = 1; k < 3; ++k) EXPECT_EQ(v[t * 3 + k].normal, n);
  }
  EXPECT_NEAR(std::abs(v[0].normal.z), 1.0f, 1e-5f);  // the first lies in the xy plane
  EXPECT_NEAR(std::abs(v[3].normal.x), 1.0f, 1e-5f);  // the second in the yz plane
}

// ---- drawing -------------------------------------------------------------------------------

// Keeps SDL's video up for the whole suite and past it (as the window itself does): other
// suites in this binary quit SDL when they finish, and each window of a test would otherwise
// connect to the X server anew right after the last one let go, which a busy virtual display
// now and then refuses.
class KeepVideo : public ::testing::Environment {
 public:
  void SetUp() override {
    if (std::getenv("DISPLAY")) SDL_InitSubSystem(SDL_INIT_VIDEO);
  }
};
const auto* const kKeepVideo = ::testing::AddGlobalTestEnvironment(new KeepVideo);

constexpr int kWidth = 320;
constexpr int kHeight = 180;

struct Rgb {
  int r, g, b;
};

Rgb rgb_of(const Picture& p, int x, int y) {
  const auto px = p.at(x, y);
  return {px.r, px.g, px.b};
}

bool near_colour(const Rgb& c, const Vec4& want, int tolerance = 6) {
  return std::abs(c.r - static_cast<int>(std::lround(want.r * 255))) <= tolerance &&
         std::abs(c.g - static_cast<int>(std::lround(want.g * 255))) <= tolerance &&
         std::abs(c.b - static_cast<int>(std::lround(want.b * 255))) <= tolerance;
}

class SceneDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
      GTEST_SKIP() << "no display; ./check runs this suite under Xvfb";
    }
    register_engine_components(registry_);
    world_ = std::make_unique<World>(registry_);
    for (const char* p : {"box", "sphere", "capsule", "cylinder", "plane"}) {
      Mesh m;
      m.name = p;
      m.primitive = p;
      world_->assets().add_mesh(m);
    }
    Mesh wedge;
    wedge.name = "tetra";
    wedge.vertices = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0, 0.5f, -0.5f}, {0, 0, 0.5f}};
    wedge.indices = {0, 1, 2, 0, 1, 3, 1, 2, 3, 2, 0, 3};
    world_->assets().add_mesh(wedge);
    world_->assets().add_material({"red", {0.9f, 0.1f, 0.1f, 1.0f}});
    world_->assets().add_material({"grey", {0.7f, 0.7f, 0.7f, 1.0f}});
    world_->assets().add_material({"see_through_blue", {0.1f, 0.2f, 0.95f, 0.5f}});

    WindowOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.hidden = true;
    options.vsync = false;
    options.keep_frames = keep_frames();
    std::string error;
    window_ = Window::open(options, error);
    ASSERT_TRUE(window_) << error;
    drawer_ = std::make_unique<SceneDrawer>(*world_);

    Object& eye = world_->create_object("Eye");
    camera_ = eye.add_component<Camera>();
    eye.set_local_position({0.0f, 1.0f, -5.0f});
  }
  // A player's window draws straight to the screen and keeps no frame to take a picture of.
  // One window a process: the leak checker's stop of the threads at exit can crash when a second
  // OpenGL context has come and gone under load.
  virtual bool keep_frames() const { return true; }

  void TearDown() override {
    drawer_.reset();
    world_.reset();
    window_.reset();
  }

  Renderer& add(const char* name, const char* mesh, const char* material, Vec3 at,
                Vec3 scale = Vec3(1.0f)) {
    Object& o = world_->create_object(name);
    o.set_local_position(at);
    o.set_local_scale(scale);
    auto* r = o.add_component<Renderer>();
    r->mesh = world_->assets().mesh(mesh);
    if (material) r->materials.push_back(world_->assets().material(material));
    return *r;
  }

  Picture frame() {
    window_->end_frame(drawer_.get(), nullptr);
    Picture p;
    window_->capture(p);
    return p;
  }

  Registry registry_;
  std::unique_ptr<World> world_;
  std::unique_ptr<Window> window_;
  std::unique_ptr<SceneDrawer> drawer_;
  Camera* camera_ = nullptr;
};

class EveryMesh : public SceneDrawTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EveryMesh, IsDrawnInItsMaterialColourWhereTheCameraLooks) {
  Renderer& r = add("Thing", GetParam(), "red", {0.0f, 1.0f, 0.0f});
  if (std::string(GetParam()) == "plane")
    r.object().set_local_rotation(quat_from_euler({-90, 0, 0}));
  const Picture p = frame();
  ASSERT_EQ(p.width, kWidth);
  const Rgb centre = rgb_of(p, kWidth / 2, kHeight / 2);
  EXPECT_GT(centre.r, 80) << GetParam();
  EXPECT_GT(centre.r, centre.g * 3) << GetParam();
  EXPECT_GT(centre.r, centre.b * 3) << GetParam();
  // Far from the thing, the sky.
  EXPECT_TRUE(near_colour(rgb_of(p, 2, 2), SceneDrawer::kSkyColor)) << GetParam();
  EXPECT_EQ(drawer_->stats().drawn, 1);
}

INSTANTIATE_TEST_SUITE_P(Meshes, EveryMesh,
                         ::testing::Values("box", "sphere", "capsule", "cylinder", "plane",
                                           "tetra"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(SceneDrawTest, TheRightOfTheWorldIsTheRightOfTheScreen) {
  add("Left", "box", "red", {-1.5f, 1.0f, 0.0f});
  add("Right", "box", "grey", {1.5f, 1.0f, 0.0f});
  const Picture p = frame();
  const Rgb left = rgb_of(p, kWidth / 2 - 50, kHeight / 2);
  const Rgb right = rgb_of(p, kWidth / 2 + 50, kHeight / 2);
  EXPECT_GT(left.r, left.g * 3);
  EXPECT_LT(std::abs(right.r - right.g), 10);
}

TEST_F(SceneDrawTest, ClosedPrimitivesShowOnlyTheirOutsides) {
  // A camera inside a box sees out of it; the box in front still shows its near side.
  add("Around", "box", "grey", {0.0f, 1.0f, -5.0f}, Vec3(2.0f));
  Renderer& ahead = add("Ahead", "box", "red", {0.0f, 1.0f, 0.0f}, Vec3(2.0f));
  add("Inside", "box", "grey", {0.0f, 1.0f, 0.0f}, Vec3(0.5f));  // hidden while the near side shows
  Picture p = frame();
  EXPECT_TRUE(near_colour(rgb_of(p, 4, 4), SceneDrawer::kSkyColor));
  EXPECT_GT(rgb_of(p, kWidth / 2, kHeight / 2).r, 80);
  // Turned inside out by a negative scale, it still shows its outside.
  ahead.object().set_local_scale({-2.0f, 2.0f, 2.0f});
  p = frame();
  EXPECT_GT(rgb_of(p, kWidth / 2, kHeight / 2).r, 80);
  EXPECT_TRUE(near_colour(rgb_of(p, 4, 4), SceneDrawer::kSkyColor));
}

TEST_F(SceneDrawTest, NothingPastTheFarClipIsDrawn) {
  add("Box", "box", "red", {0.0f, 1.0f, 5.0f});  // 10 m in front of the camera
  camera_->far_clip = 20.0f;
  Picture p = frame();
  EXPECT_GT(rgb_of(p, kWidth / 2, kHeight / 2).r, 80);
  EXPECT_EQ(drawer_->stats().drawn, 1);

  camera_->far_clip = 8.0f;
  p = frame();
  EXPECT_TRUE(near_colour(rgb_of(p, kWidth / 2, kHeight / 2), SceneDrawer::kSkyColor));
  EXPECT_EQ(drawer_->stats().drawn, 0);
}

TEST_F(SceneDrawTest, WhatIsNotShownIsNotDrawn) {
  Renderer& r = add("Box", "box", "red", {0.0f, 1.0f, 0.0f});
  const struct {
    const char* what;
    void (*hide)(Renderer&);
    void (*show)(Renderer&);
  } cases[] = {
      {"invisible", [](Renderer& x) { x.visible = false; }, [](Renderer& x) { x.visible = true; }},
      {"disabled", [](Renderer& x) { x.set_enabled(false); },
       [](Renderer& x) { x.set_enabled(true); }},
      {"inactive", [](Renderer& x) { x.object().set_active(false); },
       [](Renderer& x) { x.object().set_active(true); }},
      {"no mesh", [](Renderer& x) { x.mesh = nullptr; },
       [](Renderer& x) { x.mesh = x.world().assets().mesh("box"); }},
  };
  for (const auto& c : cases) {
    c.hide(r);
    Picture p = frame();
    EXPECT_TRUE(near_colour(rgb_of(p, kWidth / 2, kHeight / 2), SceneDrawer::kSkyColor)) << c.what;
    c.show(r);
    p = frame();
    EXPECT_GT(rgb_of(p, kWidth / 2, kHeight / 2).r, 80) << c.what;
  }
}

TEST_F(SceneDrawTest, WithoutALiveCameraTheScreenIsPlainAndNothingIsDrawn) {
  add("Box", "box", "red", {0.0f, 1.0f, 0.0f});
  camera_->set_enabled(false);
  const Picture p = frame();
  EXPECT_FALSE(drawer_->stats().had_camera);
  for (int y : {0, kHeight / 2, kHeight - 1}) {
    EXPECT_TRUE(near_colour(rgb_of(p, kWidth / 2, y), SceneDrawer::kNoCameraColor));
  }
}

// A broken piece: its first slot the object's surface, its second the faces the break made.
TEST_F(SceneDrawTest, EachMaterialSlotOfAMeshDrawsItsOwnTriangles) {
  Mesh square;
  square.name = "two_slot_square";
  square.vertices = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  square.indices = {0, 2, 3, 0, 1, 2};  // the upper-left half, then the lower-right
  square.slots = {3, 3};
  world_->assets().add_mesh(square);
  Renderer& r = add("Piece", "two_slot_square", "red", {0.0f, 1.0f, 0.0f});
  r.materials.push_back(world_->assets().material("grey"));
  const Picture p = frame();
  // Left of the middle is above the diagonal, right of it below.
  const Rgb upper_left = rgb_of(p, kWidth / 2 - 15, kHeight / 2);
  const Rgb lower_right = rgb_of(p, kWidth / 2 + 15, kHeight / 2);
  EXPECT_GT(upper_left.r, upper_left.g * 3);
  EXPECT_LT(std::abs(lower_right.r - lower_right.g), 10);
  EXPECT_GT(lower_right.g, 80);
  EXPECT_EQ(drawer_->stats().renderers, 1);
}

TEST_F(SceneDrawTest, ARendererWithoutAMaterialShowsUpLoudly) {
  add("Box", "box", nullptr, {0.0f, 1.0f, 0.0f});
  const Rgb c = rgb_of(frame(), kWidth / 2, kHeight / 2);
  EXPECT_GT(c.r, 80);
  EXPECT_GT(c.b, 80);
  EXPECT_LT(c.g, 20);
}

TEST_F(SceneDrawTest, ASeeThroughMaterialShowsWhatIsBehindIt) {
  add("Back", "box", "red", {0.0f, 1.0f, 2.0f}, Vec3(2.0f));
  Renderer& glass =
      add("Glass", "box", "see_through_blue", {0.0f, 1.0f, -1.0f}, {1.0f, 1.0f, 0.1f});
  const Rgb c = rgb_of(frame(), kWidth / 2, kHeight / 2);
  EXPECT_GT(c.r, 40);
  EXPECT_GT(c.b, 60);
  EXPECT_EQ(drawer_->stats().transparent, 1);
  glass.materials[0] = world_->assets().material("grey");
  const Rgb solid = rgb_of(frame(), kWidth / 2, kHeight / 2);
  EXPECT_LT(std::abs(solid.r - solid.b), 10);
}

class SceneDrawWithoutFramesTest : public SceneDrawTest {
 protected:
  bool keep_frames() const override { return false; }
};

TEST_F(SceneDrawWithoutFramesTest, AWindowThatDoesNotKeepItsFramesDrawsButTakesNoPictures) {
  add("Box", "box", "red", {0.0f, 1.0f, 0.0f});
  std::string error;
  window_->end_frame(drawer_.get(), nullptr);
  EXPECT_EQ(drawer_->stats().drawn, 1);
  EXPECT_FALSE(window_->has_frame());
  EXPECT_FALSE(window_->save_screenshot("never.png", error));
  EXPECT_NE(error.find("never.png"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists("never.png"));
}

// Counts the pixels that are clearly darker in `a` than in `b`.
int darker_pixels(const Picture& a, const Picture& b) {
  int n = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const Rgb p = rgb_of(a, x, y), q = rgb_of(b, x, y);
      if (p.r + p.g + p.b + 60 < q.r + q.g + q.b) ++n;
    }
  }
  return n;
}

TEST_F(SceneDrawTest, ShadowsFallOnlyWhileTheSwitchIsOnAndFromCasters) {
  // Looking down on a floor with a block hovering over it.
  camera_->object().set_local_position({0.0f, 8.0f, 0.0f});
  camera_->object().set_local_rotation(quat_from_euler({90.0f, 0.0f, 0.0f}));
  add("Floor", "box", "grey", {0.0f, -0.5f, 0.0f}, {20.0f, 1.0f, 20.0f});
  Renderer& block = add("Block", "box", "grey", {0.0f, 1.5f, 0.0f});

  world_->platform().graphics.shadows = true;
  const Picture on = frame();
  EXPECT_TRUE(drawer_->stats().shadows);
  EXPECT_GE(drawer_->stats().shadow_casters, 2);
  world_->platform().graphics.shadows = false;
  const Picture off = frame();
  EXPECT_FALSE(drawer_->stats().shadows);
  world_->platform().graphics.shadows = true;
  block.cast_shadows = false;
  const Picture no_caster = frame();

  // The block's shadow is a patch of floor about its own size (1 m of 8 m seen: a few hundred
  // pixels here); nothing is darker without the switch or without the caster.
  EXPECT_GT(darker_pixels(on, off), 300);
  EXPECT_LT(darker_pixels(off, on), 20);
  EXPECT_LT(darker_pixels(no_caster, off), 20);
}

TEST_F(SceneDrawTest, StillCastersAreDrawnOnceAndMovingOnesPatchedWhereTheyAreAndWere) {
  camera_->object().set_local_position({0.0f, 8.0f, 0.0f});
  camera_->object().set_local_rotation(quat_from_euler({90.0f, 0.0f, 0.0f}));
  add("Floor", "box", "grey", {0.0f, -0.5f, 0.0f}, {20.0f, 1.0f, 20.0f});
  Renderer& block = add("Block", "box", "grey", {0.0f, 1.5f, 0.0f});
  world_->platform().graphics.shadows = true;
  world_->platform().graphics.quality_level = 2;

  const Picture first = frame();
  EXPECT_TRUE(drawer_->stats().shadow_map_drawn_whole);
  const Picture still = frame();
  EXPECT_FALSE(drawer_->stats().shadow_map_drawn);
  EXPECT_EQ(drawer_->stats().shadow_casters, 2);
  EXPECT_EQ(darker_pixels(first, still) + darker_pixels(still, first), 0);
  // The map covers the whole scene: the camera moving leaves it as it is.
  camera_->object().set_local_position({0.5f, 8.0f, 0.0f});
  frame();
  EXPECT_FALSE(drawer_->stats().shadow_map_drawn);
  camera_->object().set_local_position({0.0f, 8.0f, 0.0f});

  // The block starts moving: it leaves the still casters (the map is drawn whole), and from
  // then on only the patches where it is and was are drawn again.
  block.object().set_local_position({1.0f, 1.5f, 0.0f});
  frame();
  EXPECT_TRUE(drawer_->stats().shadow_map_drawn_whole);
  EXPECT_EQ(drawer_->stats().shadow_moving, 1);
  block.object().set_local_position({2.0f, 1.5f, 0.0f});
  const Picture moved = frame();
  EXPECT_TRUE(drawer_->stats().shadow_map_drawn);
  EXPECT_FALSE(drawer_->stats().shadow_map_drawn_whole);
  // Its shadow is where it is now, and gone from where it was.
  EXPECT_GT(darker_pixels(moved, first), 300);
  EXPECT_GT(darker_pixels(first, moved), 300);
  frame();
  EXPECT_FALSE(drawer_->stats().shadow_map_drawn) << "standing: nothing to patch";

  // Once it has stood a while it is a still caster again, drawn whole once, and the patched
  // map was the same as one drawn whole.
  bool whole = false;
  Picture settled;
  for (uint64_t i = 0; i < ShadowMap::kStillAfterFrames + 2; ++i) {
    settled = frame();
    whole = whole || drawer_->stats().shadow_map_drawn_whole;
  }
  EXPECT_TRUE(whole);
  EXPECT_EQ(drawer_->stats().shadow_moving, 0);
  EXPECT_EQ(darker_pixels(moved, settled) + darker_pixels(settled, moved), 0);
  // A caster that stops casting and a finer map each draw it whole again.
  block.cast_shadows = false;
  frame();
  EXPECT_TRUE(drawer_->stats().shadow_map_drawn_whole);
  EXPECT_EQ(drawer_->stats().shadow_casters, 1);
  world_->platform().graphics.quality_level = 3;
  frame();
  EXPECT_TRUE(drawer_->stats().shadow_map_drawn_whole);
  frame();
  EXPECT_FALSE(drawer_->stats().shadow_map_drawn);
}

TEST_F(SceneDrawTest, AMirroredCasterThrowsTheSameShadow) {
  // Back faces are left out of the shadow map; a negative scale turns the winding over, and the
  // mirrored block must still darken the floor as much as the plain one.
  camera_->object().set_local_position({0.0f, 8.0f, 0.0f});
  camera_->object().set_local_rotation(quat_from_euler({90.0f, 0.0f, 0.0f}));
  add("Floor", "box", "grey", {0.0f, -0.5f, 0.0f}, {20.0f, 1.0f, 20.0f});
  Renderer& block = add("Block", "box", "grey", {0.0f, 1.5f, 0.0f});
  world_->platform().graphics.shadows = false;
  const Picture off = frame();
  world_->platform().graphics.shadows = true;
  const Picture plain = frame();
  block.object().set_local_scale({-1.0f, 1.0f, 1.0f});
  const Picture mirrored = frame();
  const int plain_shadow = darker_pixels(plain, off);
  EXPECT_GT(plain_shadow, 300);
  EXPECT_NEAR(darker_pixels(mirrored, off), plain_shadow, plain_shadow / 20);
}

}  // namespace
}  // namespace engine::window
