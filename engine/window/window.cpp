#include "engine/window/window.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include "engine/window/interface_draw.h"
#include "engine/window/scene_draw.h"

namespace engine::window {
namespace {

// F11, or Alt with Return: the keys players use to switch a window to full screen and back.
bool is_fullscreen_key(const SDL_Keysym& key) {
  if (key.sym == SDLK_F11) return true;
  return (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT) != 0;
}

std::string sdl_reason(const char* what) {
  const char* e = SDL_GetError();
  return std::string(what) + (e && *e ? std::string(": ") + e : std::string());
}

}  // namespace

std::unique_ptr<Window> Window::open(const WindowOptions& options, std::string& error) {
#if defined(__linux__)
  // Probing for a display that is not there makes the libraries print their own complaints;
  // say it once, plainly.
  if (!SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY") && !SDL_getenv("SDL_VIDEODRIVER")) {
    error = "cannot open a window: there is no display (DISPLAY and WAYLAND_DISPLAY are unset)";
    return nullptr;
  }
#endif
  // Sound is opened by its own module and may fail on its own (no audio device on a build
  // machine) without taking the picture with it.
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = sdl_reason("cannot start SDL's video");
    return nullptr;
  }
  std::unique_ptr<Window> w(new Window());
  if (const char* driver = SDL_GetCurrentVideoDriver()) w->video_driver_ = driver;
  // Without a display SDL falls back to drivers that show nothing; a player would be left
  // with a game running blind. They serve only when asked for by name.
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if ((w->video_driver_ == "offscreen" || w->video_driver_ == "dummy") &&
      !(asked && w->video_driver_ == asked)) {
    const char* display = SDL_getenv("DISPLAY");
    error = display ? std::string("cannot open a window: the display \"") + display +
                          "\" does not answer"
                    : "cannot open a window: there is no display";
    return nullptr;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
  if (!w->window_) {
    error = sdl_reason("cannot open a window");
    return nullptr;
  }
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_) {
    error = sdl_reason("cannot make an OpenGL 3.3 core context");
    return nullptr;
  }
  SDL_GL_MakeCurrent(w->window_, w->context_);
  if (epoxy_gl_version() < 33) {
    error = "cannot make an OpenGL 3.3 core context: the driver offers only " +
            std::to_string(epoxy_gl_version() / 10) + "." + std::to_string(epoxy_gl_version() % 10);
    return nullptr;
  }
  // A display that cannot wait for its refresh is not a fault; the frames just come sooner.
  SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
  if (const auto* name = glGetString(GL_RENDERER)) {
    w->renderer_name_ = reinterpret_cast<const char*>(name);
  }

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // Nothing is written beside the program: the interface's layout is content, not a setting.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImGui::StyleColorsDark();
  w->imgui_sdl_ = ImGui_ImplSDL2_InitForOpenGL(w->window_, w->context_);
  w->imgui_gl_ = ImGui_ImplOpenGL3_Init("#version 330 core");
  if (!w->imgui_sdl_ || !w->imgui_gl_) {
    error = "cannot start the interface drawing on this OpenGL context";
    return nullptr;
  }

  SDL_GL_GetDrawableSize(w->window_, &w->width_, &w->height_);
  SDL_GetWindowSize(w->window_, &w->points_width_, &w->points_height_);
  w->keep_frames_ = options.keep_frames;
  if (w->keep_frames_) {
    w->resize_frame(w->width_, w->height_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      error = "cannot make a picture to draw the frame into";
      return nullptr;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  return w;
}

Window::~Window() {
  if (context_) {
    if (frame_fbo_) glDeleteFramebuffers(1, &frame_fbo_);
    if (frame_color_) glDeleteRenderbuffers(1, &frame_color_);
    if (frame_depth_) glDeleteRenderbuffers(1, &frame_depth_);
  }
  if (imgui_gl_) ImGui_ImplOpenGL3_Shutdown();
  if (imgui_sdl_) ImGui_ImplSDL2_Shutdown();
  if (ImGui::GetCurrentContext()) ImGui::DestroyContext();
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  // SDL's video stays up until the process ends: quitting it unloads the OpenGL driver, whose
  // leftovers a leak checker then cannot name, and a window opened again right after would
  // have to reconnect to the display, which a busy X server now and then refuses.
}

void Window::resize_frame(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (width == frame_width_ && height == frame_height_ && frame_fbo_) return;
  if (!frame_fbo_) glGenFramebuffers(1, &frame_fbo_);
  if (!frame_color_) glGenRenderbuffers(1, &frame_color_);
  if (!frame_depth_) glGenRenderbuffers(1, &frame_depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, frame_color_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, frame_depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, frame_fbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, frame_color_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                            frame_depth_);
  frame_width_ = width;
  frame_height_ = height;
  // A resized window starts a new picture; the old one no longer matches it.
  frames_ = 0;
}

bool Window::fullscreen() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void Window::set_fullscreen(bool on) {
  // The desktop's own mode: no change of resolution, so switching is quick and safe.
  SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool Window::begin_frame(InterfaceDrawer* interface) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if ((event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) &&
        is_fullscreen_key(event.key.keysym)) {
      if (event.type == SDL_KEYDOWN && !event.key.repeat) set_fullscreen(!fullscreen());
      continue;
    }
    ImGui_ImplSDL2_ProcessEvent(&event);
    if (event.type == SDL_QUIT) closed_ = true;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
        event.window.windowID == SDL_GetWindowID(window_)) {
      closed_ = true;
    }
    if (interface) interface->handle_event(event, points_width_, points_height_);
  }
  SDL_GL_GetDrawableSize(window_, &width_, &height_);
  SDL_GetWindowSize(window_, &points_width_, &points_height_);
  if (interface) interface->begin_frame(points_width_, points_height_);
  return !closed_;
}

void Window::end_frame(SceneDrawer* scene, InterfaceDrawer* interface) {
  draw_frame(scene, interface);
  present();
}

void Window::present() {
  SDL_GL_SwapWindow(window_);
}

void Window::draw_frame(SceneDrawer* scene, InterfaceDrawer* interface) {
  if (keep_frames_) resize_frame(width_, height_);
  const GLuint target = keep_frames_ ? frame_fbo_ : 0;
  const int w = keep_frames_ ? frame_width_ : width_;
  const int h = keep_frames_ ? frame_height_ : height_;
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, w, h);
  if (scene) {
    scene->draw(w, h);
  } else {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  if (interface) interface->draw(points_width_, points_height_);
  ImGui::Render();
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, w, h);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  ++frames_;

  if (keep_frames_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frame_fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, frame_width_, frame_height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
}

void Window::capture(Picture& out) {
  if (!keep_frames_) {
    out = Picture{};
    return;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, frame_fbo_);
  read_framebuffer(frame_width_, frame_height_, out);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

bool Window::save_screenshot(const std::string& file, std::string& error) {
  if (!keep_frames_) {
    error = "this window does not keep its frames; \"" + file + "\" not written";
    return false;
  }
  if (!has_frame()) {
    error = "no frame has been drawn yet; \"" + file + "\" not written";
    return false;
  }
  Picture picture;
  capture(picture);
  return write_png(picture, file, error);
}

}  // namespace engine::window
