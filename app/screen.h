#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Assets;
class World;
}  // namespace engine

namespace app {

// What a run with a window has beyond a headless one: the picture, the interface's input and
// the sound. The program's frame loop calls it around every step of the world.
class Screen {
 public:
  virtual ~Screen() = default;
  // Before the world's step: the player's input. False once the player has closed the window.
  virtual bool begin_frame() = 0;
  // After the world's step: draws the frame, then shows it (which may wait for the display).
  virtual void draw_frame() = 0;
  virtual void present() = 0;
  // The last drawn frame as a PNG. False with a one-line reason.
  virtual bool save_screenshot(const std::string& file, std::string& error) = 0;
  // A key going down or up, as the keyboard gives it: it reaches the game, the controls and
  // the advertisements the way a player's key does, at the next begin_frame.
  virtual void key(const std::string& name, bool down) = 0;
};

struct ScreenSettings {
  // Pictures may be asked for at any moment (a script, --screenshot); without them frames go
  // straight to the display.
  bool screenshots = false;
  int width = 1280;
  int height = 720;
};

// Opens the screen for a world whose content is loaded (before its first scene, so that the
// scene's sounds already have somewhere to go). Null with a one-line reason when no window can
// be opened.
using OpenScreen = std::unique_ptr<Screen> (*)(engine::World& world, const ScreenSettings& settings,
                                               std::string& error);

// The real one: an SDL window with OpenGL, the interface and SDL sound.
std::unique_ptr<Screen> open_window_screen(engine::World& world, const ScreenSettings& settings,
                                           std::string& error);

// Checks the content files that only a window reads, adding one line per fault to `errors`;
// the program runs it with its up-front content check, with or without a window.
using CheckScreenContent = void (*)(const engine::Assets& assets, std::vector<std::string>& errors);

// The real one: interface.json.
void check_window_content(const engine::Assets& assets, std::vector<std::string>& errors);

}  // namespace app
