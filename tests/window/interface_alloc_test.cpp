// Steady play costs the interface no heap allocation of its own: the lists it walks every frame
// keep their room between frames. Dear ImGui's own buffers go through its allocator, not through
// operator new, so what is counted here is ours alone.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/ads/advertising.h"
#include "engine/mapicons/map_icon.h"
#include "engine/physics/joystick_mover.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/ui/overlay.h"
#include "tests/window/interface_fixture.h"

// The sanitizer build keeps its own operator new: Mesa's compiler frees through it memory that it
// did not take from ours, which the sanitizer rightly calls a mismatch. The count runs in the
// other builds.
#if defined(__SANITIZE_ADDRESS__)
#define INTERFACE_COUNTS_ALLOCATIONS 0
#else
#define INTERFACE_COUNTS_ALLOCATIONS 1
#endif

#if INTERFACE_COUNTS_ALLOCATIONS
#include "bench/counting_new.h"
#endif

namespace engine::window::testing {
namespace {

class AllocationTest : public InterfaceTest {
 protected:
  // Counts what the interface allocates in `f`.
  void SetUp() override {
    InterfaceTest::SetUp();
    if (!INTERFACE_COUNTS_ALLOCATIONS) {
      GTEST_SKIP() << "allocations are counted outside the sanitizer build";
    }
  }
  template <class F>
  uint64_t counted(F&& f) {
#if INTERFACE_COUNTS_ALLOCATIONS
    const uint64_t before = g_new_calls.load(std::memory_order_relaxed);
    f();
    return g_new_calls.load(std::memory_order_relaxed) - before;
#else
    f();
    return 0;
#endif
  }
};

TEST_F(AllocationTest, ABusyFrameOfPlayAllocatesNothing) {
  bindings_.map_object = "UI/Map";
  // A HUD: bars, counters with several lines, a button held and tapped, the map with icons and
  // the camera on it, the stick dragged and steered by keys, a banner and the overlay box.
  Object& bar = element("Health", Vec2(200.0f, 680.0f), Vec2(300.0f, 30.0f));
  Image& health = image(bar, Vec3(1.0f, 0.0f, 0.0f));
  Object& label = element("Count", Vec2(640.0f, 680.0f), Vec2(200.0f, 40.0f));
  auto* text = label.add_component<Text>();
  text->text = "Burgers\n3 of 5";
  text->alignment = TextAlignment::Center;
  Object& go = element("Go", Vec2(1100.0f, 150.0f), Vec2(200.0f, 100.0f));
  image(go, Vec3(0.2f, 0.6f, 0.2f));
  go.add_component<Button>();
  image(element("Map", Vec2(1150.0f, 400.0f), Vec2(220.0f, 220.0f)), Vec3(0.1f));
  Mesh box;
  box.name = "box";
  box.primitive = "box";
  Object& floor = world_->create_object("Floor");
  floor.set_local_scale(Vec3(10.0f, 0.2f, 10.0f));
  floor.add_component<Renderer>()->mesh = &box;
  for (int i = 0; i < 4; ++i) {
    Object& o = world_->create_object("Item");
    o.set_position(Vec3(static_cast<float>(i) - 2.0f, 0.0f, 1.0f));
    o.add_component<MapIcon>();
  }
  world_->create_object("Camera").add_component<Camera>();
  world_->create_object("Rat").add_component<JoystickMover>();
  Advertising::of(*world_).show_banner();

  const Vec2 stick(170.0f, 170.0f);
  uint64_t allocations = 0;
  for (int f = 0; f < 120; ++f) {
    const bool steady = f >= 30;  // the first frames grow the lists to the scene's size
    health.set_fill(0.5f + 0.4f * std::sin(static_cast<float>(f) * 0.1f));
    const uint64_t n = counted([&] {
      if (f % 20 == 0) mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, stick);
      motion(stick + Vec2(50.0f * std::cos(static_cast<float>(f) * 0.2f), 40.0f));
      if (f % 20 == 15) mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, stick);
      finger(f % 10 == 0 ? SDL_FINGERDOWN : SDL_FINGERMOTION, 9, Vec2(1100.0f, 150.0f));
      if (f % 10 == 5) finger(SDL_FINGERUP, 9, Vec2(1100.0f, 150.0f));
      key(f % 2 ? SDL_KEYUP : SDL_KEYDOWN, SDLK_w);
      key(SDL_KEYDOWN, SDLK_LCTRL);
      key(SDL_KEYUP, SDLK_LCTRL);
      drawer().begin_frame(kWidth, kHeight);
    });
    world_->step_frame(kFrame);
    world_->service<Overlay>().box(600, 0, 100, 25, f % 2 ? "59" : "60");
    ImGui_ImplOpenGL3_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(kWidth), static_cast<float>(kHeight));
    io.DeltaTime = static_cast<float>(kFrame);
    ImGui::NewFrame();
    const uint64_t d = counted([&] { drawer().draw(kWidth, kHeight); });
    ImGui::Render();
    if (steady) allocations += n + d;
  }
  EXPECT_EQ(allocations, 0u);
  // And it did the work: the stick steered, the button was held.
  EXPECT_TRUE(drawer().stick_shown());
}

// The counter counts: a frame that grows a list is seen.
TEST_F(AllocationTest, TheCounterSeesAnAllocation) {
  std::vector<int>* v = nullptr;
  EXPECT_GT(counted([&] { v = new std::vector<int>(4); }), 0u);
  delete v;
}

}  // namespace
}  // namespace engine::window::testing
