// The promotion panel in a window: a player's click on a game's panel reaches the opener of
// store pages. (It never did: the program never allowed the opener in a window.) The opener's
// process start is replaced by a recorder, so no browser opens.

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/run.h"
#include "app/screen.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/platform/platform.h"
#include "engine/ui/button.h"
#include "engine/ui/rect.h"
#include "engine/window/interface_layout.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::vector<std::string>> g_started;

// The real window, with a player who clicks each of kTargets in turn, through SDL's own queue:
// the left mouse button goes down and up over the middle of the button once it can be used.
class ClickingScreen final : public app::Screen {
 public:
  ClickingScreen(std::unique_ptr<app::Screen> real, engine::World& world)
      : real_(std::move(real)), world_(world) {}

  bool begin_frame() override {
    ++frame_;
    if (next_ < kTargets.size() && frame_ > last_click_ + kFramesBetweenClicks &&
        kTargets[next_] == kCloseAdvert) {
      // The more-games page opens with an interstitial over it, closed like any other.
      for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = SDLK_ESCAPE;
        e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
        SDL_PushEvent(&e);
      }
      ++next_;
      last_click_ = frame_;
    } else if (next_ < kTargets.size() && frame_ > last_click_ + kFramesBetweenClicks) {
      engine::Object* target = world_.find_object(kTargets[next_]);
      engine::Button* button = target ? target->get_component<engine::Button>() : nullptr;
      const auto* rect = target ? target->get_component<engine::RectPlacement>() : nullptr;
      if (button && rect && target->active_in_scene() && button->clickable) {
        const engine::Graphics& g = world_.platform().graphics;
        const engine::window::ScreenSpace space(g.screen_width, g.screen_height);
        const engine::Vec2 at = space.to_screen(rect->center());
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
          SDL_Event e{};
          e.type = type;
          e.button.button = SDL_BUTTON_LEFT;
          e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
          e.button.clicks = 1;
          e.button.x = static_cast<Sint32>(at.x);
          e.button.y = static_cast<Sint32>(at.y);
          SDL_PushEvent(&e);
        }
        ++next_;
        last_click_ = frame_;
      }
    }
    return real_->begin_frame();
  }
  void draw_frame() override { real_->draw_frame(); }
  void present() override { real_->present(); }
  void key(const std::string& name, bool down) override { real_->key(name, down); }
  bool save_screenshot(const std::string& file, std::string& error) override {
    return real_->save_screenshot(file, error);
  }

  static inline const std::string kCloseAdvert = "Escape";
  static inline const std::vector<std::string> kTargets = {
      "Menu/UI/Pages/Main/MoreGames", kCloseAdvert, "Menu/UI/Pages/MoreGames/Game2"};
  static constexpr int kFramesBetweenClicks = 10;

 private:
  std::unique_ptr<app::Screen> real_;
  engine::World& world_;
  size_t next_ = 0;
  int frame_ = 0;
  int last_click_ = 0;
};

std::unique_ptr<app::Screen> open_clicking_screen(engine::World& world,
                                                  const app::ScreenSettings& settings,
                                                  std::string& error) {
  auto real = app::open_window_screen(world, settings, error);
  if (!real) return nullptr;
  return std::make_unique<ClickingScreen>(std::move(real), world);
}

TEST(PromotionInAWindow, APlayersClickReachesTheStorePageOpener) {
  const engine::StartProcess real = engine::Platform::replace_process_starter(
      [](const std::vector<std::string>& argv, std::string&) {
        g_started.push_back(argv);
        return true;
      });
  std::string data = (fs::temp_directory_path() / "ratgame_promo_XXXXXX").string();
  ASSERT_NE(mkdtemp(data.data()), nullptr);
  engine::Log::set_echo(false);
  engine::Log::clear();
  ::testing::internal::CaptureStdout();
  const int status =
      app::run({"--content", std::string(RATGAME_SOURCE_DIR) + "/content", "--data-dir", data,
                "--scene", "0", "--step", "0.0333333", "--frames", "240"},
               &open_clicking_screen);
  (void)::testing::internal::GetCapturedStdout();
  engine::Platform::replace_process_starter(real);
  engine::Log::set_echo(true);
  fs::remove_all(data);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(g_started.size(), 1u) << "the click never reached the opener";
  EXPECT_EQ(g_started[0],
            (std::vector<std::string>{
                "xdg-open",
                "https://play.google.com/store/apps/details?id=com.ratgame.studio.gardenhop"}));
}

}  // namespace
