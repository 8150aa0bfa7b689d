/*
 * Drives InterfaceDrawer as a window would and lets a test look at what it drew. The SDL window,
 * GL context and framebuffer are made once for a suite and shared through static members; the
 * ImGui context, world and drawer are new for each test. A test places elements, sends events,
 * then calls frame(), which hands the input to the world, steps it, draws and copies the
 * framebuffer into pixels_ for pixel() to read. Positions are given on a 1280 x 720 canvas with y
 * upward and converted to screen pixels, whose y runs downward.
 */
#pragma once

// A hidden window with an OpenGL 3.3 context and an offscreen framebuffer that the interface is
// drawn into and read back from, one world per test, and synthetic SDL events.

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/register_engine_components.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"
#include "engine/window/interface_draw.h"

namespace engine::window::testing {

// What bindings call: each operation writes down that it ran.
class Recorder : public Component {
 public:
  // Bindings find an operation by these names, so they must match the strings that button() binds.
  // What is written down differs from them: the operation "hit" records "click".
  static void describe(TypeBuilder<Recorder>& t) {
    t.op("hit", &Recorder::hit).op("down", &Recorder::down).op("up", &Recorder::up);
  }
  std::vector<std::string> calls;
  void hit() { calls.push_back("click"); }
  void down() { calls.push_back("press"); }
  void up() { calls.push_back("release"); }
};

struct Rgb {
  int r = 0, g = 0, b = 0;
  // Each channel is judged by itself and the limit counts as near: 243 passes for 255 at the
  // default tolerance, 242 does not.
  bool near(int R, int G, int B, int tolerance = 12) const {
    return std::abs(r - R) <= tolerance && std::abs(g - G) <= tolerance &&
           std::abs(b - B) <= tolerance;
  }
};

class InterfaceTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 640;  // half the reference canvas: 1 screen pixel = 2 reference
  static constexpr int kHeight = 360;
  static constexpr double kFrame = 1.0 / 60.0;

  static void SetUpTestSuite() {
    register_engine_components(Registry::global());
    // The name under which button() addresses the recorder in its bindings.
    Registry::global().add<Recorder>("InterfaceRecorder");
    // A failure here is only noted in setup_error_; SetUp then fails each test with that reason,
    // before it touches a context that was not made.
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      setup_error_ = std::string("SDL_Init: ") + SDL_GetError();
      return;
    }
    // The attributes must be set before the window is created to have an effect on its context.
    // They match the "#version 330" that SetUp gives the ImGui backend.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    window_ = SDL_CreateWindow("interface test", 0, 0, kWidth, kHeight,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window_) {
      setup_error_ = std::string("SDL_CreateWindow: ") + SDL_GetError();
      return;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
      setup_error_ = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
      return;
    }
    // Drawing goes to a framebuffer of our own because the pixels of a hidden window's default
    // framebuffer are not guaranteed to hold what was drawn.
    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(1, &colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      setup_error_ = "the offscreen framebuffer is incomplete";
    }
  }
  static void TearDownTestSuite() {
    // The GL objects are deleted while their context still exists, and the context goes before its
    // window.
    if (context_) {
      glDeleteFramebuffers(1, &fbo_);
      glDeleteRenderbuffers(1, &colour_);
      SDL_GL_DeleteContext(context_);
    }
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The statics outlive the suite. Cleared, they keep the teardown of a later suite whose set-up
    // stops early from destroying these a second time.
    window_ = nullptr;
    context_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(setup_error_.empty()) << setup_error_;
    Log::set_echo(false);
    Log::clear();
    IMGUI_CHECKVERSION();
    // The context has to exist before the OpenGL backend starts, as the backend keeps its state in
    // it.
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ASSERT_TRUE(ImGui_ImplOpenGL3_Init("#version 330"));
    world_ = std::make_unique<World>();
    canvas_ = &world_->create_object("UI");
    canvas_->add_component<Canvas>();
  }
  void TearDown() override {
    // The drawer was built on a reference to the world, so it goes first. gtest runs TearDown even
    // after a failed SetUp, hence the checks below.
    drawer_.reset();
    world_.reset();
    // A set-up that failed half way leaves less to take down.
    if (ImGui::GetCurrentContext()) {
      // Set by the backend's Init; shutting down a backend that never started would trip an ImGui
      // assertion.
      if (ImGui::GetIO().BackendRendererUserData) ImGui_ImplOpenGL3_Shutdown();
      ImGui::DestroyContext();
    }
    Log::set_echo(true);
  }

  InterfaceDrawer& drawer() {
    // Built on first use, so a test can change bindings_ beforehand. Names meant for the drawer
    // have to be set before anything calls frame(), drawer() or an event helper.
    if (!drawer_) drawer_ = std::make_unique<InterfaceDrawer>(*world_, bindings_);
    return *drawer_;
  }

  // An element under `parent` centred on `center` (reference pixels) with `size`.
  Object& element(const std::string& name, Vec2 center, Vec2 size, Object* parent = nullptr) {
    Object& o = world_->create_object(name, parent ? parent : canvas_);
    auto* rect = o.add_component<RectPlacement>();
    // With the anchor at zero the offset is counted from the canvas's lower left corner. The same
    // holds for a child: a knob placed at (300, 300) sits in the middle of a pad centred there.
    rect->anchor = Vec3(0.0f);
    rect->offset = Vec3(center, 0.0f);
    rect->size = Vec3(size, 0.0f);
    return o;
  }
  Image& image(Object& o, Vec3 color) {
    auto* i = o.add_component<Image>();
    i->color = color;
    return *i;
  }
  // A button whose click, press and release each call the recorder on it.
  Button& button(Object& o) {
    // The recorder sits on the button's own object, which is both the target of the bindings and
    // the place where calls() looks.
    auto* rec = o.add_component<Recorder>();
    (void)rec;
    auto* b = o.add_component<Button>();
    auto bind = [&](const char* op) {
      Binding binding;
      binding.target = Handle<Object>(&o);
      binding.component = "InterfaceRecorder";
      binding.operation = op;
      return std::vector<Binding>{binding};
    };
    b->on_click = bind("hit");
    b->on_press = bind("down");
    b->on_release = bind("up");
    return *b;
  }
  // Only for an object that went through button(), which adds the recorder.
  static std::vector<std::string>& calls(Object& o) { return o.get_component<Recorder>()->calls; }

  // The frame as the window runs it: events, begin_frame, the world's step, the interface drawn.
  void frame() {
    // Events sent since the last frame take effect here, before the world steps. A test that wants
    // to see input which lasts one frame calls begin_frame itself and reads it before stepping.
    drawer().begin_frame(kWidth, kHeight);
    world_->step_frame(kFrame);
    render();
  }

  // Draws without stepping the world. The clear value is a grey from 0 to 1 that shows where
  // nothing was drawn.
  void render(float clear = 0.0f) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    // There is no platform backend to fill in the size and the time, and ImGui needs both before
    // NewFrame.
    io.DisplaySize = ImVec2(static_cast<float>(kWidth), static_cast<float>(kHeight));
    io.DeltaTime = static_cast<float>(kFrame);
    ImGui::NewFrame();
    drawer().draw(kWidth, kHeight);
    ImGui::Render();
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(clear, clear, clear, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    pixels_.assign(static_cast<size_t>(kWidth) * kHeight * 4, 0);
    // Rows are packed without padding, which the index in pixel() relies on.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
  }

  // A pixel of the last frame, from the top left as the screen counts.
  Rgb pixel(int x, int y) const {
    // OpenGL delivers the bottom row first, so the screen's row 0 is row 359 of the buffer: pixel
    // (10, 0) starts at byte (359 * 640 + 10) * 4 = 919080. A frame must have been rendered
    // before.
    const size_t row = static_cast<size_t>(kHeight - 1 - y);
    const size_t at = (row * kWidth + static_cast<size_t>(x)) * 4;
    return {pixels_[at], pixels_[at + 1], pixels_[at + 2]};
  }
  // Screen pixel of a reference point.
  static int sx(float reference_x) { return static_cast<int>(reference_x * kWidth / 1280.0f); }
  // Turns y over as well as halving it: 720 gives row 0, 360 gives 180. Reference 0 gives 360, one
  // past the last row, so points to be read with pixel() must lie above it.
  static int sy(float reference_y) {
    return static_cast<int>(kHeight - reference_y * kHeight / 720.0f);
  }

  // Events, at reference points.
  bool mouse(Uint32 type, Uint8 which_button, Vec2 at) {
    SDL_Event e{};
    e.type = type;
    e.button.button = which_button;
    // Marks a real mouse, as opposed to SDL_TOUCH_MOUSEID, which the drawer turns away.
    e.button.which = 0;
    e.button.x = sx(at.x);
    e.button.y = sy(at.y);
    return drawer().handle_event(e, kWidth, kHeight);
  }
  bool motion(Vec2 at) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = 0;
    e.motion.x = sx(at.x);
    e.motion.y = sy(at.y);
    return drawer().handle_event(e, kWidth, kHeight);
  }
  bool finger(Uint32 type, SDL_FingerID id, Vec2 at) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    // SDL gives touches as fractions of the window with y downward: (640, 540) becomes (0.5,
    // 0.25).
    e.tfinger.x = at.x / 1280.0f;
    e.tfinger.y = 1.0f - at.y / 720.0f;
    return drawer().handle_event(e, kWidth, kHeight);
  }
  bool key(Uint32 type, SDL_Keycode sym) {
    // The repeat field stays 0, so this counts as a fresh press and not as the keyboard's own
    // repeat.
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    return drawer().handle_event(e, kWidth, kHeight);
  }
  // The release is sent even if the press was not taken. The bindings run only at the next frame.
  bool click(Vec2 at) {
    const bool down = mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, at);
    const bool up = mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, at);
    return down && up;
  }

  std::unique_ptr<World> world_;
  Object* canvas_ = nullptr;
  InterfaceBindings bindings_ = InterfaceBindings::defaults();
  std::unique_ptr<InterfaceDrawer> drawer_;
  // RGBA, four bytes a pixel, bottom row first; replaced by each render().
  std::vector<uint8_t> pixels_;

  static inline SDL_Window* window_ = nullptr;
  static inline SDL_GLContext context_ = nullptr;
  static inline GLuint fbo_ = 0;
  static inline GLuint colour_ = 0;
  static inline std::string setup_error_;
};

}  // namespace engine::window::testing
