// Interface controls as game code and scripts use them: the image fill that never leaves 0..1,
// buttons that call bindings only while they can be used, and bindings that fail loudly once.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/register_engine_components.h"
#include "engine/ui/binding.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"

namespace engine {
namespace {

// What bindings call: one operation per argument kind, each writing down how it was called.
class Recorder : public Component {
 public:
  // Bindings find these operations by the names given here, and each method's parameter decides
  // which argument kinds its operation takes.
  static void describe(TypeBuilder<Recorder>& t) {
    t.op("hit", &Recorder::hit)
        .op("add", &Recorder::add)
        .op("scale", &Recorder::scale)
        .op("toggle", &Recorder::toggle)
        .op("say", &Recorder::say);
  }

  // Kept in call order, so comparing the whole vector checks the sequence and the count as well as
  // the arguments.
  std::vector<std::string> calls;

  void hit() { calls.push_back("hit"); }
  void add(int n) { calls.push_back("add " + std::to_string(n)); }
  // %g drops trailing zeros, so 2.0f is written as "scale 2", where std::to_string would give
  // "2.000000".
  void scale(float f) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "scale %g", f);
    calls.push_back(buf);
  }
  void toggle(bool b) { calls.push_back(b ? "toggle true" : "toggle false"); }
  void say(const std::string& s) { calls.push_back("say " + s); }
};

class UiTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60.0;

  // Runs before any fixture is constructed, so Recorder is registered by the time the member
  // initialisers below add one. ButtonKeys inherits this, so it runs again for that suite.
  static void SetUpTestSuite() {
    register_engine_components(Registry::global());
    Registry::global().add<Recorder>("Recorder");
  }
  // Runs after the members are built, so a test that counts log lines starts from none, whatever
  // building them logged.
  void SetUp() override {
    Log::set_echo(false);
    Log::clear();
  }
  // The echo setting is shared by the whole process, so it is put back for the tests that run
  // after this one.
  void TearDown() override { Log::set_echo(true); }

  // The full form, for bindings meant to be wrong: the target may be null, and neither name is
  // checked here.
  static Binding bind(Object* target, std::string component, std::string operation,
                      Value arg = {}) {
    return Binding{Handle<Object>(target), std::move(component), std::move(operation),
                   std::move(arg)};
  }
  // The short form, aimed at the recorder on target_object; only the operation and its argument
  // vary.
  Binding bind(std::string operation, Value arg = {}) {
    return bind(&target_object, "Recorder", std::move(operation), std::move(arg));
  }
  // The parent is the "UI" object, so a button named "go" appears in messages as "UI/go".
  Button* button_under_ui(const std::string& name) {
    return world.create_object(name, &ui).add_component<Button>();
  }

  // Declaration order matters: each initialiser below uses the world or an object made before it,
  // and the world, built first, is destroyed last.
  World world;
  Object& target_object = world.create_object("target");
  Recorder* recorder = target_object.add_component<Recorder>();
  Object& ui = world.create_object("UI");
};

// --- image fill ----------------------------------------------------------------------------

TEST_F(UiTest, ImageFillStaysWithinZeroAndOneHoweverItIsWritten) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    float written;
    float read;
  };
  const Case cases[] = {{0.25f, 0.25f}, {1.5f, 1.0f}, {-2.0f, 0.0f}, {0.0f, 0.0f},
                        {1.0f, 1.0f},   {kInf, 1.0f}, {-kInf, 0.0f}, {std::nanf(""), 0.0f}};
  Image* image = world.create_object("bar", &ui).add_component<Image>();
  // The registry's view of the same property; writes through it must be clamped just as set_fill()
  // clamps them.
  const FieldInfo* field = image->type()->field("fill");
  ASSERT_NE(field, nullptr);
  ASSERT_EQ(field->kind, FieldKind::Float);

  for (const Case& c : cases) {
    // Start from a value that no case expects, so a write that is ignored cannot pass for a
    // clamped one.
    image->set_fill(0.5f);
    image->set_fill(c.written);
    EXPECT_EQ(image->fill(), c.read) << "set_fill(" << c.written << ")";

    image->set_fill(0.5f);
    field->set(image, Value::of_float(c.written));
    EXPECT_EQ(image->fill(), c.read) << "field set " << c.written;
    EXPECT_EQ(field->get(image).f, c.read) << "field get after " << c.written;
  }
  // Content may write a whole number for a float field.
  field->set(image, Value::of_int(3));
  EXPECT_EQ(image->fill(), 1.0f);
  // Whole numbers are converted and then clamped too: 3 read back as 1, and -1 must read back as
  // 0.
  field->set(image, Value::of_int(-1));
  EXPECT_EQ(image->fill(), 0.0f);
}

// --- buttons -------------------------------------------------------------------------------

TEST_F(UiTest, EachButtonActionFiresItsOwnListWithEveryArgumentKind) {
  struct Case {
    std::string operation;
    Value arg;
    std::string call;
  };
  // Conversions that lose nothing are accepted: 4.0 passes as the int 4, and the int 0 as false.
  const std::vector<Case> cases = {
      {"hit", Value::none(), "hit"},
      {"hit", Value::of_int(7), "hit"},  // an argument the operation does not take is dropped
      {"add", Value::of_int(3), "add 3"},
      {"add", Value::of_float(4.0), "add 4"},
      {"add", Value::of_int(-5), "add -5"},
      {"scale", Value::of_int(2), "scale 2"},
      {"scale", Value::of_float(0.5), "scale 0.5"},
      {"toggle", Value::of_bool(true), "toggle true"},
      {"toggle", Value::of_int(0), "toggle false"},
      {"say", Value::of_string("hello there"), "say hello there"},
  };
  enum Action { Click, Press, Release };
  const char* const kActionNames[] = {"on_click", "on_press", "on_release"};
  for (Action action : {Click, Press, Release}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kActionNames[action]) + ": " + c.call);
      // A new button for each case, so that just one of its three lists holds a binding.
      Button* b = button_under_ui("b");
      std::vector<Binding>& list = action == Click   ? b->on_click
                                   : action == Press ? b->on_press
                                                     : b->on_release;
      list.push_back(bind(c.operation, c.arg));
      recorder->calls.clear();

      // All three actions run although one list is filled, so the single recorded call shows that
      // no action fires another's list.
      EXPECT_TRUE(b->click());
      EXPECT_TRUE(b->press());  // a release needs a press first
      EXPECT_TRUE(b->release());
      EXPECT_EQ(recorder->calls, std::vector<std::string>{c.call});
      // Converting or dropping an argument is not an error, so nothing is logged. The front() call
      // is evaluated only when the check fails, when there is a line to show.
      EXPECT_TRUE(Log::lines().empty()) << Log::lines().front();
    }
  }
}

TEST_F(UiTest, PressAndReleaseAreTheTwoHalvesOfAHold) {
  Button* b = button_under_ui("hold");
  // Three distinguishable calls, so the final comparison shows which list fired and when.
  b->on_click = {bind("hit")};
  b->on_press = {bind("add", Value::of_int(1))};
  b->on_release = {bind("add", Value::of_int(2))};

  EXPECT_FALSE(b->release());  // not held: nothing to let go of
  EXPECT_TRUE(b->press());
  EXPECT_TRUE(b->pressed());
  EXPECT_FALSE(b->press());  // already held
  // A click in the middle of a hold fires its own list and leaves the button held, as the release
  // that follows shows.
  EXPECT_TRUE(b->click());
  EXPECT_TRUE(b->release());
  EXPECT_FALSE(b->pressed());
  EXPECT_FALSE(b->release());
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"add 1", "hit", "add 2"}));
}

TEST_F(UiTest, ButtonsThatCannotBeUsedFireNothing) {
  struct Case {
    const char* what;
    void (*make_unusable)(Button&);
  };
  // Lambdas without captures convert to the plain function pointers the table stores.
  const Case cases[] = {
      {"its object inactive", [](Button& b) { b.object().set_active(false); }},
      {"a parent inactive", [](Button& b) { b.object().parent()->set_active(false); }},
      {"the component disabled", [](Button& b) { b.set_enabled(false); }},
      {"not clickable", [](Button& b) { b.clickable = false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own panel, since one of them turns the parent off and must not affect the
    // others or the shared UI object.
    Object& panel = world.create_object("panel", &ui);
    Button* b = world.create_object("b", &panel).add_component<Button>();
    b->on_click = {bind("hit")};
    b->on_press = {bind("hit")};
    b->on_release = {bind("hit")};
    // Step a frame while the button is still usable, so each case takes usability away from a
    // button already in the running world.
    world.step_frame(kFrame);
    c.make_unusable(*b);
    recorder->calls.clear();

    EXPECT_FALSE(b->click());
    EXPECT_FALSE(b->press());
    EXPECT_FALSE(b->pressed());
    EXPECT_FALSE(b->release());
    // The registered operations scripts call are held back the same way.
    b->type()->operation("click")->call(*b, Value::none());
    // The outcome is judged by the recorder: had either operation fired its list, a "hit" would be
    // there.
    b->type()->operation("press")->call(*b, Value::none());
    EXPECT_TRUE(recorder->calls.empty());
  }
}

TEST_F(UiTest, AHeldButtonThatBecomesUnusableLetsGoWithoutFiring) {
  Button* b = button_under_ui("hold");
  b->on_release = {bind("hit")};

  ASSERT_TRUE(b->press());
  // No frame is stepped before the check, so the hold has to end at the moment of deactivation.
  b->object().set_active(false);
  EXPECT_FALSE(b->pressed());
  b->object().set_active(true);
  // Active again, yet there is nothing to release: the hold was ended, not paused.
  EXPECT_FALSE(b->release());

  // Made unclickable while held: not stuck down, and the next press works once it is usable.
  ASSERT_TRUE(b->press());
  b->clickable = false;
  // Returns false because nothing fires, but still ends the hold. Otherwise the later press()
  // would be refused as already held.
  EXPECT_FALSE(b->release());
  EXPECT_FALSE(b->pressed());
  b->clickable = true;
  EXPECT_TRUE(b->press());
  // Only on_release has a binding, so an empty record means neither interrupted hold fired it.
  EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(UiTest, BindingsWrittenThroughTheRegistryFire) {
  Button* b = button_under_ui("go");
  const FieldInfo* on_click = b->type()->field("on_click");
  ASSERT_NE(on_click, nullptr);
  // Scripts and content reach the list as a Value, so this builds one whose elements are bindings
  // converted to Values.
  Value list;
  list.kind = Value::Kind::List;
  list.list.push_back(ValueTraits<Binding>::to(bind("add", Value::of_int(9))));
  list.list.push_back(ValueTraits<Binding>::to(bind("say", Value::of_string("go"))));
  on_click->set(b, list);

  EXPECT_TRUE(b->click());
  // Both bindings fire, in the order they stand in the list.
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"add 9", "say go"}));
}

// --- bindings that cannot be called ----------------------------------------------------------

TEST_F(UiTest, ABrokenBindingLogsOneLineNamingWhatIsMissing) {
  Object& gone = world.create_object("gone");
  gone.add_component<Recorder>();
  // Made while the object exists, so this handle refers to something later destroyed, unlike the
  // null target in the table. Both must log the same message.
  const Binding to_gone = bind(&gone, "Recorder", "hit");
  world.destroy(gone);
  world.step_frame(kFrame);

  struct Case {
    const char* what;
    Binding binding;
    std::string logged;
  };
  // Each entry gives a fragment that the line must contain. For the arguments, the limit is loss
  // of meaning: 2.5 has a fraction, 1 << 40 does not fit a 32-bit int, and 2 is neither 0 nor 1.
  const std::vector<Case> cases = {
      {"no target", bind(nullptr, "Recorder", "hit"), "target object is missing"},
      {"a destroyed target", to_gone, "target object is missing"},
      {"an unknown type", bind(&target_object, "Nope", "hit"),
       "no component type is named \"Nope\""},
      {"a type not on the target", bind(&target_object, "Image", "hit"),
       "object \"target\" has no Image component"},
      {"an unknown operation", bind("fly"), "Recorder has no operation \"fly\""},
      {"a string for an int", bind("add", Value::of_string("x")),
       "Recorder.add takes an int, the binding gives \"x\""},
      {"a fraction for an int", bind("add", Value::of_float(2.5)), "takes an int"},
      {"an int too large for an int", bind("add", Value::of_int(int64_t{1} << 40)), "takes an int"},
      {"no argument for a string", bind("say"), "takes a string, the binding gives nothing"},
      {"a 2 for a bool", bind("toggle", Value::of_int(2)), "takes a bool"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, so that exactly one line can be demanded of each.
    Log::clear();
    EXPECT_FALSE(call_binding(world, c.binding));
    // An ASSERT, because the next line indexes the first entry and must not run on an empty log.
    ASSERT_EQ(Log::lines().size(), 1u);
    EXPECT_NE(Log::lines()[0].find(c.logged), std::string::npos) << Log::lines()[0];
  }
  EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(UiTest, ABrokenBindingOnAButtonSaysWhereItIsAndTheRestStillFire) {
  Button* b = button_under_ui("go");
  // The broken binding comes first, so the recorded "hit" shows that the list goes on past a
  // failure.
  b->on_click = {bind("fly"), bind("hit")};

  // True although one binding failed: the result tells whether the button could be clicked, not
  // whether every call worked.
  EXPECT_TRUE(b->click());
  EXPECT_EQ(recorder->calls, std::vector<std::string>{"hit"});
  ASSERT_EQ(Log::lines().size(), 1u);
  EXPECT_NE(Log::lines()[0].find("Button.on_click on \"UI/go\""), std::string::npos)
      << Log::lines()[0];
}

// --- keys ----------------------------------------------------------------------------------

class ButtonKeys : public UiTest {
 protected:
  // The base SetUp must be called by hand, as this override replaces it; without it the log would
  // be neither silenced nor cleared.
  void SetUp() override {
    UiTest::SetUp();
    b = button_under_ui("pick");
    b->keys = {"F", "Return"};
    b->on_click = {bind("hit")};
    b->on_press = {bind("add", Value::of_int(1))};
    b->on_release = {bind("add", Value::of_int(2))};
    world.step_frame(kFrame);  // the button begins
  }
  // One frame in which `key` goes down (and stays held when `hold`).
  void down(const char* key, bool hold = true) {
    // Order matters: the key is posted before the step that lets the button see it, and the
    // input's own frame is closed after.
    world.input().press_key(key);
    if (hold) world.input().set_key_held(key, true);
    world.step_frame(kFrame);
    world.input().end_frame();
  }
  // Only the held state changes here; the button notices the release during the step.
  void up(const char* key) {
    world.input().set_key_held(key, false);
    world.step_frame(kFrame);
  }
  Button* b = nullptr;
};

TEST_F(ButtonKeys, AKeyHoldsTheButtonWhileHeldAndClicksItWhenLetGo) {
  down("F");
  EXPECT_TRUE(b->pressed());
  EXPECT_EQ(recorder->calls, std::vector<std::string>{"add 1"});
  // Further frames with the key down must not repeat the press, which the full list below also
  // checks.
  for (int i = 0; i < 5; ++i) world.step_frame(kFrame);
  EXPECT_TRUE(b->pressed()) << "still held";
  up("F");
  EXPECT_FALSE(b->pressed());
  // Letting go fires the release list before the click list.
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"add 1", "add 2", "hit"}));

  // Any of its keys; a tap within one frame is a press and a release on the next.
  recorder->calls.clear();
  down("Return", false);
  // The tap was never marked as held, so this second frame is where the button finds the key up
  // and lets go.
  world.step_frame(kFrame);
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"add 1", "add 2", "hit"}));
  recorder->calls.clear();
  down("G", false);
  world.step_frame(kFrame);
  EXPECT_TRUE(recorder->calls.empty()) << "not one of its keys";
}

TEST_F(ButtonKeys, AButtonWithNothingToDoWhileHeldClicksAsTheKeyGoesDown) {
  // An empty release list is what moves the click to key-down; the press list still fires first.
  b->on_release.clear();
  down("F");
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"add 1", "hit"}));
  up("F");
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"add 1", "hit"})) << "one click only";
  EXPECT_FALSE(b->pressed());
}

TEST_F(ButtonKeys, OnlyAKeyPressedWhileTheButtonShowsWorksIt) {
  b->object().set_active(false);
  down("F");  // held while the button is away
  b->object().set_active(true);
  // The key is still held in these frames, but it went down earlier, so being held is not enough
  // to start a press.
  for (int i = 0; i < 3; ++i) world.step_frame(kFrame);
  up("F");
  EXPECT_TRUE(recorder->calls.empty());

  // Taken away while held: it lets go without firing, and the key's release does nothing.
  down("F");
  ASSERT_TRUE(b->pressed());
  b->object().set_active(false);
  up("F");
  b->object().set_active(true);
  world.step_frame(kFrame);
  // Just the press is recorded: neither the release nor the click followed, even after the button
  // came back.
  EXPECT_EQ(recorder->calls, std::vector<std::string>{"add 1"});

  // An unusable button takes no key.
  recorder->calls.clear();
  b->clickable = false;
  down("F");
  up("F");
  EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(ButtonKeys, AnUnknownKeyNameIsAContentErrorNamingTheButton) {
  Object& o = world.create_object("bad", &ui);
  // Inactive while the keys are filled in, so the button first becomes active with its full list.
  o.set_active(false);
  auto* bad = o.add_component<Button>();
  bad->keys = {"F", "Escpae"};
  o.set_active(true);
  // The index counts from zero: "F" at 0 is a known name, so the error points at 1. It is there as
  // soon as the object turns active, with no frame stepped.
  EXPECT_EQ(world.content_error(), "object \"UI/bad\": Button.keys[1]: no key is named \"Escpae\"");
}

}  // namespace
}  // namespace engine
