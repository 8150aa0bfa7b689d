/*
 * Shows a running world in an SDL window: one object owns the window, the scene and interface
 * drawers and the sound output, and passes the frame loop's calls on to them. open() has to
 * succeed before the other calls, which all go through the window. Injected keys travel through
 * SDL's event queue and not straight to the game. The content check at the end reads the interface
 * bindings without opening a window.
 */
#include "app/screen.h"

#include <SDL.h>

#include "engine/audio/audio_service.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/window/interface_bindings.h"
#include "engine/window/interface_draw.h"
#include "engine/window/scene_draw.h"
#include "engine/window/sound_output.h"
#include "engine/window/window.h"

namespace app {
namespace {

using engine::window::InterfaceDrawer;
using engine::window::SceneDrawer;
using engine::window::SdlSoundOutput;
using engine::window::Window;

class WindowScreen final : public Screen {
 public:
  explicit WindowScreen(engine::World& world) : world_(world) {}
  // The parts that hold on to the world or to the OpenGL context go first, the window last.
  ~WindowScreen() override {
    sound_.reset();
    interface_.reset();
    scene_.reset();
    window_.reset();
  }

  // Only a missing window makes this fail, with the reason in `error`; the caller must then drop
  // the object.
  bool open(const ScreenSettings& settings, std::string& error) {
    engine::window::WindowOptions options;
    options.keep_frames = settings.screenshots;
    options.width = settings.width;
    options.height = settings.height;
    window_ = Window::open(options, error);
    if (!window_) return false;
    engine::log_line("window: " + std::to_string(window_->width()) + " x " +
                     std::to_string(window_->height()) + " on " + window_->video_driver() +
                     ", OpenGL renderer " + window_->renderer_name());
    scene_ = std::make_unique<SceneDrawer>(world_);
    interface_ = std::make_unique<InterfaceDrawer>(world_);
    // Kept apart from `error`, so a run without sound does not hand the caller a reason for a
    // failure that did not happen.
    std::string sound_error;
    sound_ = SdlSoundOutput::open(world_, sound_error);
    if (sound_) {
      world_.service<engine::AudioService>().set_output(sound_.get());
    } else {
      // A machine without speakers still plays; it is only quiet.
      engine::log_line(sound_error + "; playing without sound");
    }
    return true;
  }

  bool begin_frame() override {
    const bool open = window_->begin_frame(interface_.get());
    engine::Graphics& graphics = world_.platform().graphics;
    // Copied after the window has taken its events, so the world's next step works with the size
    // the window has now.
    graphics.screen_width = window_->width();
    graphics.screen_height = window_->height();
    return open;
  }

  void draw_frame() override { window_->draw_frame(scene_.get(), interface_.get()); }
  void present() override { window_->present(); }

  void key(const std::string& name, bool down) override {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    // Only the keycode is filled in; the scancode stays zero, so whoever handles this event has to
    // go by `sym`.
    e.key.keysym.sym = SDL_GetKeyFromName(name.c_str());
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.windowID = SDL_GetWindowID(window_->sdl_window());
    SDL_PushEvent(&e);
  }

  bool save_screenshot(const std::string& file, std::string& error) override {
    return window_->save_screenshot(file, error);
  }

 private:
  // Borrowed: the world must outlive this object, as the drawers and the sound output are built on
  // it too.
  engine::World& world_;
  std::unique_ptr<Window> window_;
  std::unique_ptr<SceneDrawer> scene_;
  std::unique_ptr<InterfaceDrawer> interface_;
  std::unique_ptr<SdlSoundOutput> sound_;
};

}  // namespace

std::unique_ptr<Screen> open_window_screen(engine::World& world, const ScreenSettings& settings,
                                           std::string& error) {
  auto screen = std::make_unique<WindowScreen>(world);
  if (!screen->open(settings, error)) return nullptr;
  return screen;
}

void check_window_content(const engine::Assets& assets, std::vector<std::string>& errors) {
  engine::window::InterfaceBindings bindings = engine::window::InterfaceBindings::defaults();
  std::string error;
  // The bindings that were read are thrown away; only the error line matters here.
  if (!engine::window::read_interface_bindings(assets, bindings, error)) errors.push_back(error);
}

}  // namespace app
