// The mouse, touch and keyboard through the interface: buttons that take taps and holds only while
// they can be used, the stick dragged or steered by keys, named buttons and keys, and the rule
// that the player's devices leave a script's input alone while the player does nothing.

#include <gtest/gtest.h>

#include <string>

#include "engine/physics/joystick_mover.h"
#include "engine/touch/touch_controls.h"
#include "tests/support/case_names.h"
#include "tests/window/interface_fixture.h"

namespace engine::window::testing {
namespace {

using InputTest = InterfaceTest;

// The middle of the reference canvas, screen pixel (320, 180).
constexpr Vec2 kButtonAt{640.0f, 360.0f};

struct TapCase {
  const char* name;
  bool clickable;
  bool object_active;
  bool button_enabled;
  Vec2 at;
  bool taken;  // handle_event's answer for the press
  // What the recorder must hold after the next frame, in order.
  std::vector<std::string> calls;
};
// gtest finds this by its argument type and uses it to describe the case in a failure.
void PrintTo(const TapCase& c, std::ostream* os) {
  *os << "a tap " << c.name;
}

class ButtonTap : public InputTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(ButtonTap, ReachesTheBindingsOnlyOfAUsableButtonUnderThePointer) {
  const TapCase& c = GetParam();
  Object& o = element("Go", kButtonAt, Vec2(200.0f, 100.0f));
  image(o, Vec3(1.0f));
  Button& b = button(o);
  b.clickable = c.clickable;
  b.set_enabled(c.button_enabled);
  o.set_active(c.object_active);
  // Runs a frame with the button in its final state before any event arrives.
  frame();
  // Mouse and finger must behave alike, so both go through the same button, with the record
  // cleared in between. Press and release arrive within one frame, and neither may be lost.
  for (bool touch : {false, true}) {
    calls(o).clear();
    bool taken;
    if (touch) {
      taken = finger(SDL_FINGERDOWN, 7, c.at);
      finger(SDL_FINGERUP, 7, c.at);
    } else {
      taken = mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, c.at);
      mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, c.at);
    }
    // Events are only collected when they arrive; the bindings run in the frame that follows.
    EXPECT_TRUE(calls(o).empty()) << "bindings ran before the frame began";
    frame();
    EXPECT_EQ(taken, c.taken) << c.name << (touch ? " (touch)" : " (mouse)");
    EXPECT_EQ(calls(o), c.calls) << c.name << (touch ? " (touch)" : " (mouse)");
  }
}

// The release comes before the click.
const std::vector<std::string> kTap = {"press", "release", "click"};

// The button is 200 x 100, so it reaches 100 across and 50 up from (640, 360): the corner (740,
// 410) still counts, x = 760 does not. An unclickable button takes the tap and calls nothing,
// whereas an inactive or disabled one lets it pass.
INSTANTIATE_TEST_SUITE_P(
    Cases, ButtonTap,
    ::testing::Values(TapCase{"usable", true, true, true, kButtonAt, true, kTap},
                      TapCase{"on its edge", true, true, true, Vec2(740.0f, 410.0f), true, kTap},
                      TapCase{"beside it", true, true, true, Vec2(760.0f, 360.0f), false, {}},
                      TapCase{"unclickable", false, true, true, kButtonAt, true, {}},
                      TapCase{"inactive", true, false, true, kButtonAt, false, {}},
                      TapCase{"disabled", true, true, false, kButtonAt, false, {}}),
    test_support::NameField());

TEST_F(InputTest, AHoldPressesUntilReleasedAndSlidingOffTakesTheClickBack) {
  Object& o = element("Drink", kButtonAt, Vec2(200.0f, 100.0f));
  Button& b = button(o);
  mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, kButtonAt);
  // Two frames under one hold: the press is reported once, although the button stays pressed in
  // both.
  frame();
  frame();
  EXPECT_TRUE(b.pressed());
  EXPECT_EQ(calls(o), (std::vector<std::string>{"press"}));

  // The button spans x from 540 to 740, so the pointer is well off it when it lets go. The release
  // must still come, or whatever the press started would never end; only the click is dropped.
  motion(Vec2(1000.0f, 600.0f));
  mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, Vec2(1000.0f, 600.0f));
  frame();
  EXPECT_FALSE(b.pressed());
  EXPECT_EQ(calls(o), (std::vector<std::string>{"press", "release"}));
}

TEST_F(InputTest, TheTopButtonTakesATapOnOverlappingButtons) {
  Object& below = element("Below", kButtonAt, Vec2(400.0f, 200.0f));
  button(below);
  // Created later under the same parent, so it is drawn over the first and is asked first.
  Object& above = element("Above", kButtonAt, Vec2(100.0f, 100.0f));
  button(above);
  click(kButtonAt);
  frame();
  EXPECT_EQ(calls(above), kTap);
  EXPECT_TRUE(calls(below).empty());
}

TEST_F(InputTest, TwoFingersHoldTwoButtonsAtOnce) {
  Object& left = element("Left", Vec2(300.0f, 360.0f), Vec2(100.0f, 100.0f));
  Button& l = button(left);
  Object& right = element("Right", Vec2(900.0f, 360.0f), Vec2(100.0f, 100.0f));
  Button& r = button(right);
  // Each finger keeps its own button by its id, so lifting finger 1 must leave the button of
  // finger 2 pressed.
  finger(SDL_FINGERDOWN, 1, Vec2(300.0f, 360.0f));
  finger(SDL_FINGERDOWN, 2, Vec2(900.0f, 360.0f));
  frame();
  EXPECT_TRUE(l.pressed() && r.pressed());
  finger(SDL_FINGERUP, 1, Vec2(300.0f, 360.0f));
  frame();
  EXPECT_FALSE(l.pressed());
  EXPECT_TRUE(r.pressed());
}

// --- the stick -----------------------------------------------------------------------------

class StickTest : public InputTest {
 protected:
  // Something the stick walks: the interface then shows its own stick, centred at (170, 170)
  // with a reach of 120 reference pixels.
  void walker() { world_->create_object("Rat").add_component<JoystickMover>(); }
  static constexpr Vec2 kCenter{170.0f, 170.0f};
  // Read straight from the world's input, where scripts read them too.
  float h() { return world_->input().axis("Horizontal"); }
  float v() { return world_->input().axis("Vertical"); }
};

struct DragCase {
  Vec2 to;  // from the stick's centre, in reference pixels
  float h, v;
};
void PrintTo(const DragCase& c, std::ostream* os) {
  *os << "a drag by (" << c.to.x << ", " << c.to.y << ") reads (" << c.h << ", " << c.v << ")";
}

class StickDrag : public StickTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(StickDrag, SetsTheAxesAndLetsGoOnRelease) {
  walker();
  // The stick appears in the course of a frame, so one has to run before it can be grabbed.
  frame();
  ASSERT_TRUE(drawer().stick_shown());
  for (bool touch : {false, true}) {
    // Both devices start at the centre and move from there, so the drag's length is measured from
    // the stick's own middle.
    const Vec2 to = kCenter + GetParam().to;
    if (touch) {
      EXPECT_TRUE(finger(SDL_FINGERDOWN, 3, kCenter));
      EXPECT_TRUE(finger(SDL_FINGERMOTION, 3, to));
    } else {
      EXPECT_TRUE(mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, kCenter));
      EXPECT_TRUE(motion(to));
    }
    // Only the first half of a frame, to read the axes before the world steps. A screen pixel is 2
    // of the 120 reference pixels of reach, or about 0.017, just inside the tolerance of 0.02.
    drawer().begin_frame(kWidth, kHeight);
    // Screen pixels are two reference pixels here: a pixel's worth of slack.
    EXPECT_NEAR(h(), GetParam().h, 0.02f);
    EXPECT_NEAR(v(), GetParam().v, 0.02f);
    EXPECT_FALSE(world_->input().button_down("Fire1")) << "a drag on the stick fired";
    // Finishes the frame begun above, so the release below belongs to the next one.
    world_->step_frame(kFrame);
    if (touch) {
      finger(SDL_FINGERUP, 3, to);
    } else {
      mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, to);
    }
    frame();
    // Exactly zero and not merely near it: letting go puts the stick back at rest.
    EXPECT_EQ(h(), 0.0f);
    EXPECT_EQ(v(), 0.0f);
  }
}

// The axis is the drag divided by the reach: 60 / 120 = 0.5. The drag by (-60, -60) is about 85
// long, still inside the ring, and is not shortened. The one by 400 is cut to the ring and reads
// -1.
INSTANTIATE_TEST_SUITE_P(Drags, StickDrag,
                         ::testing::Values(DragCase{Vec2(120.0f, 0.0f), 1.0f, 0.0f},
                                           DragCase{Vec2(0.0f, 60.0f), 0.0f, 0.5f},
                                           DragCase{Vec2(-60.0f, -60.0f), -0.5f, -0.5f},
                                           // Beyond the ring: held to length 1 on its line.
                                           DragCase{Vec2(0.0f, -400.0f), 0.0f, -1.0f}),
                         [](const auto& info) {
                           using test_support::number_name;
                           // The name is made from both coordinates because gtest does not accept
                           // two cases of one suite with the same name.
                           const Vec2 d = info.param.to;
                           return "By" + number_name(d.x) + "_" + number_name(d.y);
                         });

TEST_F(StickTest, TheScenesOwnStickObjectIsTheStickAndItsKnobFollowsTheDrag) {
  // Set before the first frame, as the drawer is built with these bindings.
  bindings_.stick_object = "UI/Pad";
  bindings_.knob_object = "UI/Pad/Knob";
  Object& pad = element("Pad", Vec2(300.0f, 300.0f), Vec2(200.0f, 200.0f));
  image(pad, Vec3(0.0f, 0.0f, 1.0f));
  // The knob is a child of the pad and so is drawn over it: yellow where the knob is, blue where
  // the pad shows.
  image(element("Knob", Vec2(300.0f, 300.0f), Vec2(40.0f, 40.0f), &pad), Vec3(1.0f, 1.0f, 0.0f));
  frame();
  ASSERT_TRUE(drawer().stick_shown());
  EXPECT_TRUE(pixel(sx(300.0f), sy(300.0f)).near(255, 255, 0));

  // Full right: the knob moves to the ring's edge, less its own radius (80 reference pixels).
  mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, Vec2(300.0f, 300.0f));
  // The drag of 150 goes past the pad's radius of 100. The knob stops at 100 - 20 = 80, so it is
  // centred on x = 380 and leaves the pad's middle bare.
  motion(Vec2(450.0f, 300.0f));
  frame();
  EXPECT_NEAR(h(), 1.0f, 0.02f);
  EXPECT_TRUE(pixel(sx(380.0f), sy(300.0f)).near(255, 255, 0));
  EXPECT_TRUE(pixel(sx(300.0f), sy(300.0f)).near(0, 0, 255));

  // Without the pad in the scene (it is hidden between plays), there is no stick.
  mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, Vec2(450.0f, 300.0f));
  // The pad still exists but is inactive, which is not the same as a name that matches nothing,
  // tried further down.
  pad.set_active(false);
  walker();  // a walker does not bring our own stick while the scene has one of its own
  frame();
  EXPECT_FALSE(drawer().stick_shown());
  EXPECT_FALSE(mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, Vec2(300.0f, 300.0f)));
}

TEST_F(StickTest, TheKnobShowsAScriptsSteeringToo) {
  walker();  // our own stick: ring of 120 reference pixels, knob of 50
  // No event is sent: the axis is set as a script would set it, and the knob must follow the axis
  // and not the pointer.
  world_->input().set_axis("Vertical", 1.0f);
  frame();
  // The knob's centre sits 70 reference pixels above the ring's centre.
  EXPECT_TRUE(pixel(sx(170.0f), sy(240.0f)).near(205, 205, 215, 20));
  // At rest the knob covers y from 120 to 220 and so this point at 130. Moved up by 120 - 50 = 70
  // it covers 190 to 290, and the point is free.
  EXPECT_FALSE(pixel(sx(170.0f), sy(170.0f - 40.0f)).near(205, 205, 215, 20));
  world_->input().set_axis("Vertical", 0.0f);
  frame();
  EXPECT_TRUE(pixel(sx(170.0f), sy(170.0f)).near(205, 205, 215, 20));
}

TEST_F(StickTest, AWalkerThatComesLaterBringsOurStickEvenWhenTheNamedStickIsMissing) {
  // A name that finds no object at all must not keep the built-in stick away, unlike a pad that is
  // in the scene and hidden.
  bindings_.stick_object = "LevelUI/Touchpad/Stick";  // not in this scene
  bindings_.map_object = "LevelUI/Map";
  frame();
  EXPECT_FALSE(drawer().stick_shown());
  walker();
  // The stick need not appear on the very next frame; the test allows up to 40 for the walker to
  // be noticed and stops at the first that shows it.
  for (int i = 0; i < 40 && !drawer().stick_shown(); ++i) frame();
  EXPECT_TRUE(drawer().stick_shown());
  EXPECT_TRUE(mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, kCenter));
}

TEST_F(StickTest, WithoutAnythingToWalkThereIsNoStick) {
  frame();
  EXPECT_FALSE(drawer().stick_shown());
  // The same point that grabs the stick in the other tests. With no stick there the press is not
  // taken by the interface and goes on to the game as a named button.
  EXPECT_FALSE(mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, kCenter));
  // The press lasts a single frame, so it is read after begin_frame and before any step.
  drawer().begin_frame(kWidth, kHeight);
  EXPECT_TRUE(world_->input().button_down("Fire1")) << "a tap on free screen is Fire1";
  EXPECT_EQ(h(), 0.0f);
}

TEST_F(StickTest, AButtonOnTheStickTakesTheTouchUnlessTheStickComesFirst) {
  walker();
  // The button lies right on the middle of the stick, so every touch here could belong to either.
  Object& o = element("Jump", kCenter, Vec2(60.0f, 60.0f));
  button(o);
  frame();
  finger(SDL_FINGERDOWN, 1, kCenter);
  finger(SDL_FINGERUP, 1, kCenter);
  frame();
  EXPECT_EQ(calls(o), kTap);

  calls(o).clear();
  // Reverses the order: the stick now takes the touch before the button does. The same finger then
  // steers, and a drag of the full 120 reads 1.
  TouchControls::of(*world_).set_ui_compatible(false);
  finger(SDL_FINGERDOWN, 1, kCenter);
  finger(SDL_FINGERMOTION, 1, kCenter + Vec2(120.0f, 0.0f));
  drawer().begin_frame(kWidth, kHeight);
  EXPECT_TRUE(calls(o).empty());
  EXPECT_NEAR(h(), 1.0f, 0.02f);
}

struct KeyCase {
  std::vector<SDL_Keycode> keys;
  float h, v;
};
// The keys by their names, one after the other ("W D").
std::string key_names(const KeyCase& c) {
  std::string names;
  // Puts a space before every name but the first. The result serves both the failure text and the
  // case's name.
  for (SDL_Keycode k : c.keys) names += (names.empty() ? "" : " ") + std::string(SDL_GetKeyName(k));
  return names;
}
void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << key_names(c) << " held reads (" << c.h << ", " << c.v << ")";
}

class StickKeys : public StickTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(StickKeys, SteerTheAxesWhileHeld) {
  walker();
  frame();
  for (SDL_Keycode k : GetParam().keys) key(SDL_KEYDOWN, k);
  // The keys are read for this frame, and the axes are checked before the world steps.
  drawer().begin_frame(kWidth, kHeight);
  EXPECT_NEAR(h(), GetParam().h, 1e-5f);
  EXPECT_NEAR(v(), GetParam().v, 1e-5f);
  world_->step_frame(kFrame);
  // No new key event is sent: a key counts as held until its release arrives, so the axis must
  // stand.
  frame();  // still held
  EXPECT_NEAR(h(), GetParam().h, 1e-5f);
  for (SDL_Keycode k : GetParam().keys) key(SDL_KEYUP, k);
  frame();
  EXPECT_EQ(h(), 0.0f);
  EXPECT_EQ(v(), 0.0f);
}

// One over the square root of two: two keys at right angles give a direction of length 1, so
// walking diagonally is no faster than walking straight.
constexpr float kDiagonal = 0.70710678f;

// The letters and the arrows steer alike. Opposite keys cancel out: A and D together read 0.
INSTANTIATE_TEST_SUITE_P(
    Keys, StickKeys,
    ::testing::Values(KeyCase{{SDLK_w}, 0.0f, 1.0f}, KeyCase{{SDLK_s}, 0.0f, -1.0f},
                      KeyCase{{SDLK_a}, -1.0f, 0.0f}, KeyCase{{SDLK_d}, 1.0f, 0.0f},
                      KeyCase{{SDLK_UP}, 0.0f, 1.0f}, KeyCase{{SDLK_DOWN}, 0.0f, -1.0f},
                      KeyCase{{SDLK_LEFT}, -1.0f, 0.0f}, KeyCase{{SDLK_RIGHT}, 1.0f, 0.0f},
                      KeyCase{{SDLK_w, SDLK_d}, kDiagonal, kDiagonal},
                      KeyCase{{SDLK_a, SDLK_d}, 0.0f, 0.0f}),
    [](const auto& info) { return test_support::case_name(key_names(info.param)); });

TEST_F(StickTest, AScriptsAxesStandWhileThePlayerDoesNothing) {
  walker();
  frame();
  // Two frames follow with no event from the player. If begin_frame wrote the idle stick into the
  // axes, this value would be back at 0.
  world_->input().set_axis("Vertical", 0.7f);
  frame();
  frame();
  EXPECT_FLOAT_EQ(v(), 0.7f);

  // The player steers and lets go; after that the script's next value stands again.
  key(SDL_KEYDOWN, SDLK_a);
  frame();
  // While a key is held, the player's steering is what the axis shows.
  EXPECT_EQ(h(), -1.0f);
  key(SDL_KEYUP, SDLK_a);
  frame();
  // Letting go puts the axis to zero. The value set next then survives two frames, so the zero is
  // not written again while the player is idle.
  EXPECT_EQ(h(), 0.0f);
  world_->input().set_axis("Horizontal", 0.4f);
  frame();
  frame();
  EXPECT_FLOAT_EQ(h(), 0.4f);
}

TEST_F(StickTest, KeysLetGoWhenTheWindowLosesTheFocus) {
  walker();
  frame();
  key(SDL_KEYDOWN, SDLK_w);
  frame();
  ASSERT_EQ(v(), 1.0f);
  // No key-up is sent for W: the loss of focus alone must release it, or the walker would keep
  // going with nobody at the keys.
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  drawer().handle_event(e, kWidth, kHeight);
  frame();
  EXPECT_EQ(v(), 0.0f);
}

// --- named buttons and keys ----------------------------------------------------------------

struct NamedCase {
  const char* name;
  // Chooses which of the next two fields is used; the other is 0 in the cases below.
  bool is_key;
  SDL_Keycode key;
  Uint8 mouse_button;
  const char* fires;  // nullptr: neither
};
void PrintTo(const NamedCase& c, std::ostream* os) {
  *os << c.name << " fires " << (c.fires ? c.fires : "nothing");
}

class NamedButtons : public InputTest, public ::testing::WithParamInterface<NamedCase> {};

TEST_P(NamedButtons, PressForOneFrame) {
  const NamedCase& c = GetParam();
  frame();
  if (c.is_key) {
    key(SDL_KEYDOWN, c.key);
  } else {
    // A point with nothing on it, as no element is made in this test, so the click is left over
    // for the named buttons.
    mouse(SDL_MOUSEBUTTONDOWN, c.mouse_button, Vec2(1000.0f, 500.0f));
  }
  drawer().begin_frame(kWidth, kHeight);
  // Both names are checked in every case, so a device that fires the wrong one, or both, fails
  // too.
  for (const char* name : {"Fire1", "Fire2"}) {
    const bool want = c.fires && std::string(c.fires) == name;
    EXPECT_EQ(world_->input().button_down(name), want) << c.name << ": " << name;
  }
  world_->step_frame(kFrame);
  // Held, not pressed again: the next frame does not see it.
  drawer().begin_frame(kWidth, kHeight);
  // The key or button has not been let go, and still neither name reports a press.
  EXPECT_FALSE(world_->input().button_down("Fire1") || world_->input().button_down("Fire2"));
}

// The middle button and W are the cases bound to neither name, and must fire nothing.
INSTANTIATE_TEST_SUITE_P(
    Bindings, NamedButtons,
    ::testing::Values(NamedCase{"left mouse", false, 0, SDL_BUTTON_LEFT, "Fire1"},
                      NamedCase{"right mouse", false, 0, SDL_BUTTON_RIGHT, "Fire2"},
                      NamedCase{"middle mouse", false, 0, SDL_BUTTON_MIDDLE, nullptr},
                      NamedCase{"Left Ctrl", true, SDLK_LCTRL, 0, "Fire1"},
                      NamedCase{"Left Alt", true, SDLK_LALT, 0, "Fire2"},
                      NamedCase{"W", true, SDLK_w, 0, nullptr}),
    test_support::NameField());

TEST_F(InputTest, KeysArePressedByTheirNames) {
  // Two keys in the same frame must both be seen; the later one does not replace the earlier.
  key(SDL_KEYDOWN, SDLK_e);
  key(SDL_KEYDOWN, SDLK_SPACE);
  drawer().begin_frame(kWidth, kHeight);
  EXPECT_TRUE(world_->input().key_down("E"));
  EXPECT_TRUE(world_->input().key_down("Space"));
  // Ends the frame in which the presses count. E is not released after it, as is the case when a
  // keyboard sends repeats.
  world_->step_frame(kFrame);
  // A key's own repeats are not new presses.
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_e;
  e.key.repeat = 1;
  drawer().handle_event(e, kWidth, kHeight);
  drawer().begin_frame(kWidth, kHeight);
  EXPECT_FALSE(world_->input().key_down("E"));
}

TEST_F(InputTest, ATapOnAButtonIsNotFire1) {
  Object& o = element("Go", kButtonAt, Vec2(200.0f, 100.0f));
  button(o);
  // The counterpart of the tap on free screen: a press that a button takes must not reach the game
  // as well, or tapping a control would also fire.
  mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, kButtonAt);
  drawer().begin_frame(kWidth, kHeight);
  EXPECT_FALSE(world_->input().button_down("Fire1"));
}

TEST_F(InputTest, TouchesSynthesisedAsMouseClicksCountOnce) {
  Object& o = element("Go", kButtonAt, Vec2(200.0f, 100.0f));
  button(o);
  finger(SDL_FINGERDOWN, 4, kButtonAt);
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  // SDL can send a mouse event for a touch besides the finger event, marked with this id. Were
  // both counted, one tap would run the bindings twice.
  e.button.which = SDL_TOUCH_MOUSEID;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = sx(kButtonAt.x);
  e.button.y = sy(kButtonAt.y);
  // Refused even though it lies on the button, so the finger events alone make the tap.
  EXPECT_FALSE(drawer().handle_event(e, kWidth, kHeight));
  e.type = SDL_MOUSEBUTTONUP;
  drawer().handle_event(e, kWidth, kHeight);
  finger(SDL_FINGERUP, 4, kButtonAt);
  frame();
  EXPECT_EQ(calls(o), kTap);
}

}  // namespace
}  // namespace engine::window::testing
