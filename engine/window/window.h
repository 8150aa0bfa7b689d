#pragma once

#include <memory>
#include <string>

#include "engine/window/screenshot.h"

struct SDL_Window;

namespace engine::window {

class InterfaceDrawer;
class SceneDrawer;

struct WindowOptions {
  std::string title = "ratgame";
  int width = 1280;
  int height = 720;
  // Tests and benchmarks draw without showing anything on the desktop.
  bool hidden = false;
  // Wait for the display between frames (a player's window); off where speed is measured.
  bool vsync = true;
  // Draw every frame into a picture of the window's own and show a copy of it, so that a
  // screenshot can be taken at any moment (scripts, tests). Without it frames go straight to
  // the screen, which spares a software renderer a full-screen copy a frame, and there are no
  // screenshots.
  bool keep_frames = true;
};

// The game's window: SDL2 with an OpenGL 3.3 core context and Dear ImGui on both backends.
// A frame is split in two around the world's step:
//
//   begin_frame: SDL events -> ImGui, then the interface; the interface's input for the frame
//   (the world steps)
//   end_frame:   the scene, then ImGui (the interface) -> the frame is kept -> shown
//
// With keep_frames, every frame is drawn into a picture of the window's own before it is shown,
// so a screenshot can be taken at any moment and shows exactly the last finished frame,
// interface included.
class Window {
 public:
  // Null with a one-line reason in `error` when no window or no OpenGL 3.3 context can be made
  // (no display, no driver).
  static std::unique_ptr<Window> open(const WindowOptions& options, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The drawing surface in pixels.
  int width() const { return width_; }
  int height() const { return height_; }
  // The window in the units of SDL's mouse and touch events and of Dear ImGui, which is what the
  // interface is given; the same as the pixels except on high-density screens.
  int points_width() const { return points_width_; }
  int points_height() const { return points_height_; }

  // Takes the SDL events and hands them on (null parts are skipped). False once the player has
  // closed the window. F11 and Alt+Enter are the window's own: they switch full screen on and
  // off, and the game never hears them.
  bool begin_frame(InterfaceDrawer* interface);
  // Draws the frame and shows it: draw_frame, then present (which may wait for the display).
  void end_frame(SceneDrawer* scene, InterfaceDrawer* interface);
  void draw_frame(SceneDrawer* scene, InterfaceDrawer* interface);
  void present();
  bool closed() const { return closed_; }

  // Whether a kept frame has been finished since the window opened.
  bool has_frame() const { return keep_frames_ && frames_ > 0; }
  // The last finished frame.
  void capture(Picture& out);
  // The last finished frame as a PNG file. False with a one-line reason.
  bool save_screenshot(const std::string& file, std::string& error);

  // Whether the window covers its display (F11, Alt+Enter).
  bool fullscreen() const;
  void set_fullscreen(bool on);

  SDL_Window* sdl_window() const { return window_; }
  // The OpenGL renderer's own name ("llvmpipe ..." for Mesa's software renderer).
  const std::string& renderer_name() const { return renderer_name_; }
  // SDL's video driver ("x11", "wayland", ...).
  const std::string& video_driver() const { return video_driver_; }

 private:
  Window() = default;
  void resize_frame(int width, int height);

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool imgui_sdl_ = false;
  bool imgui_gl_ = false;
  bool closed_ = false;
  bool keep_frames_ = true;
  int width_ = 0;
  int height_ = 0;
  int points_width_ = 0;
  int points_height_ = 0;
  uint64_t frames_ = 0;
  uint32_t frame_fbo_ = 0;
  uint32_t frame_color_ = 0;
  uint32_t frame_depth_ = 0;
  int frame_width_ = 0;
  int frame_height_ = 0;
  std::string renderer_name_;
  std::string video_driver_;
};

}  // namespace engine::window
