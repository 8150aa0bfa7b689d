// The frame loop as components see it: the order of steps within a frame, when OnLoad, OnEnable
// and OnBegin run, what deactivation and destruction do to the steps that follow.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "engine/core/world.h"
#include "tests/engine/runtime_fixture.h"
#include "tests/support/case_names.h"

namespace engine::test {
namespace {

// The text is taken by value because a coroutine keeps its own copy of such a parameter across the
// wait. The Probe is only referred to, so it has to outlive the sequence.
Sequence note_next_frame(Probe& p, std::string what) {
  co_await next_frame();
  p.note(what);
}

// --- the order within one frame ----------------------------------------------------------------

TEST_F(RuntimeTest, OneFrameRunsItsPhasesInOrder) {
  // Without this flag the trace leaves out the OnPhysicsStep lines, however long the frame is.
  trace_physics = true;
  TraceSubsystem sys(trace);
  world.add_subsystem(&sys);
  Probe* a = object_with_probe("a");
  Probe* b = object_with_probe("b");
  object_with_probe("d");
  // A delay of zero still does not call ping here. The call waits for the frame and comes after
  // every OnFrame, just ahead of the resumed sequences.
  a->invoke("ping", 0.0);
  b->start_sequence(note_next_frame(*b, "resumed"));
  // Destroyed before it has even begun, d still gets its OnBegin and every step of the coming
  // frame. Its OnDisable and OnDestroyed come after the last OnOverlay and before sys.end_frame.
  world.destroy(*world.find_object("d"));
  // Drops the OnLoad and OnEnable lines that the setup left behind, so that the trace starts with
  // the frame.
  take();

  frame(0.05);  // two and a half physics steps' worth of game time
  // A physics step is 0.02, so 0.05 holds two whole ones and the remaining 0.01 calls nothing.
  // Each of the two rounds goes through all three probes before sys.physics_step, and both are
  // over before the first OnFrame.
  EXPECT_EQ(take(), (Trace{
                        "a.OnBegin",       "b.OnBegin",       "d.OnBegin",        "a.OnPhysicsStep",
                        "b.OnPhysicsStep", "d.OnPhysicsStep", "sys.physics_step", "a.OnPhysicsStep",
                        "b.OnPhysicsStep", "d.OnPhysicsStep", "sys.physics_step", "a.OnFrame",
                        "b.OnFrame",       "d.OnFrame",       "a.ping",           "b.resumed",
                        "a.OnLateFrame",   "b.OnLateFrame",   "d.OnLateFrame",    "sys.draw",
                        "a.OnOverlay",     "b.OnOverlay",     "d.OnOverlay",      "d.OnDisable",
                        "d.OnDestroyed",   "sys.end_frame",
                    }));
  // The world was handed a pointer to a local, and the fixture's world lives longer than this
  // body, so the pointer has to be taken back here.
  world.remove_subsystem(&sys);
}

TEST_F(RuntimeTest, ComponentsStepInSceneOrderDepthFirstThenComponentOrder) {
  trace_physics = true;
  // Made out of scene order on purpose: the order is the hierarchy's, not the making's.
  Object& r1 = world.create_object("r1");
  Object& r2 = world.create_object("r2");
  Object& c1 = world.create_object("c1", &r1);
  Object& g = world.create_object("g", &c1);
  probe(r2, "r2");
  probe(g, "g");
  probe(r1, "r1.x");
  probe(c1, "c1");
  probe(r1, "r1.y");
  frame();
  take();

  frame(0.02);  // one physics step
  const Trace expected{"r1.x", "r1.y", "c1", "g", "r2"};
  // The labels are read from the trace itself and not from take(), which would empty it after the
  // first of the four passes.
  for (const char* step : {".OnPhysicsStep", ".OnFrame", ".OnLateFrame", ".OnOverlay"}) {
    EXPECT_EQ(labels_ending_with(trace, step), expected) << step;
  }

  // The order follows the hierarchy as it stands when the frame starts.
  g.set_parent(nullptr);
  take();
  frame();
  // Once detached, g goes behind the existing roots: it was fourth, inside r1's tree, and now
  // comes after r2.
  EXPECT_EQ(labels_ending_with(take(), ".OnFrame"), (Trace{"r1.x", "r1.y", "c1", "r2", "g"}));
}

// Components with one of the four frame-loop steps each, as most components have: the loop
// leaves them out of the steps their types leave empty, and still calls every step they have,
// in scene order, across the changes that rebuild its lists.
class Noting : public Component {
 public:
  // Has to be set before the first step, as note() follows it unchecked. Setting it after
  // add_component() is early enough, because the types below override no OnLoad or OnEnable that
  // would note anything inside that call.
  Trace* trace = nullptr;

 protected:
  // Writes the object's name, not the component's type, so two components on one object give lines
  // with the same prefix and the lines mix with those of the probes in one trace.
  void note(Step step) { trace->push_back(object().name() + "." + step_name(step)); }
};
class PhysicsOnly : public Noting {
  void OnPhysicsStep() override { note(Step::PhysicsStep); }
};
class FrameOnly : public Noting {
  void OnFrame() override { note(Step::Frame); }
};
class LateOnly : public Noting {
  void OnLateFrame() override { note(Step::LateFrame); }
};
class OverlayOnly : public Noting {
  void OnOverlay() override { note(Step::Overlay); }
};

TEST_F(RuntimeTest, ComponentsWithSomeStepsGetExactlyThoseInSceneOrderFrameAfterFrame) {
  trace_physics = true;
  registry.add<PhysicsOnly>("PhysicsOnly");
  registry.add<FrameOnly>("FrameOnly");
  registry.add<LateOnly>("LateOnly");
  registry.add<OverlayOnly>("OverlayOnly");
  // Generic because add_component() returns a pointer to a different type in each call below.
  auto traced = [&](auto* component) { component->trace = &trace; };
  Object& a = world.create_object("a");
  traced(a.add_component<PhysicsOnly>());
  traced(a.add_component<FrameOnly>());
  object_with_probe("b");
  Object& c = world.create_object("c");
  traced(c.add_component<LateOnly>());
  traced(c.add_component<OverlayOnly>());
  traced(c.add_component<FrameOnly>());
  frame();
  take();

  // The two components on a show up in separate rounds, one line each. On c the FrameOnly was
  // added last, yet its line comes before the other two, since the rounds follow the steps and the
  // order of adding counts only within a round.
  const Trace every_step{"a.OnPhysicsStep", "b.OnPhysicsStep", "a.OnFrame",
                         "b.OnFrame",       "c.OnFrame",       "b.OnLateFrame",
                         "c.OnLateFrame",   "b.OnOverlay",     "c.OnOverlay"};
  // Several equal frames in a row, so that a list which loses or doubles an entry after its first
  // use is noticed.
  for (int f = 0; f < 4; ++f) {
    frame(0.02);  // one physics step
    EXPECT_EQ(take(), every_step) << "frame " << f;
  }

  // Off and on again, and a new object with a step of its own ahead of it: each rebuilds the
  // loop's lists, which keep every step that was found.
  c.set_active(false);
  frame(0.02);
  take();
  c.set_active(true);
  // As a child of a, n sorts ahead of b and c although it was made last. That is why n.OnLateFrame
  // opens its round below.
  Object& n = world.create_object("n", &a);
  traced(n.add_component<LateOnly>());
  frame(0.02);
  take();  // c steps again from this frame's begins; n begins
  for (int f = 0; f < 3; ++f) {
    frame(0.02);
    EXPECT_EQ(take(), (Trace{"a.OnPhysicsStep", "b.OnPhysicsStep", "a.OnFrame", "b.OnFrame",
                             "c.OnFrame", "n.OnLateFrame", "b.OnLateFrame", "c.OnLateFrame",
                             "b.OnOverlay", "c.OnOverlay"}))
        << "frame " << f;
  }
}

// --- OnLoad, OnEnable, OnBegin -------------------------------------------------------------------

TEST_F(RuntimeTest, AttachingToAnActiveObjectLoadsAndEnablesInsideTheCall) {
  Object& o = world.create_object("o");
  // The hook runs inside probe(), before p has been assigned, so it has to work on the Probe it is
  // handed.
  Probe* p = probe(o, "p", {{Step::Load, [](Probe& self) { self.count = 42; }}});
  EXPECT_EQ(take(), (Trace{"p.OnLoad", "p.OnEnable"}));
  EXPECT_EQ(p->count, 42);  // what OnLoad prepared is there when the call returns

  frame();
  // OnBegin is left to the frame, where it comes before the first OnFrame. The second frame below
  // goes straight to the steps.
  EXPECT_EQ(take(), (Trace{"p.OnBegin", "p.OnFrame", "p.OnLateFrame", "p.OnOverlay"}));
  frame();
  EXPECT_EQ(take(), (Trace{"p.OnFrame", "p.OnLateFrame", "p.OnOverlay"}));
}

TEST_F(RuntimeTest, ActivatingAnObjectLoadedInactiveLoadsItAndItsActiveChildrenInsideTheCall) {
  Object& parent = world.create_object("parent");
  // Switched off before anything is attached, so that the probes below are added without their
  // OnLoad running.
  parent.set_active(false);
  Object& child = world.create_object("child", &parent);
  Object& sleeper = world.create_object("sleeper", &parent);
  // Its own flag is off as well, so waking the parent later is not enough to wake it.
  sleeper.set_active(false);
  Probe* p = probe(parent, "parent", {{Step::Load, [](Probe& self) { self.count = 7; }}});
  probe(child, "child");
  probe(sleeper, "sleeper");
  frames(3);
  EXPECT_TRUE(trace.empty());
  // The child's own flag is still on; being active in the scene also takes active ancestors.
  EXPECT_FALSE(child.active_in_scene());

  parent.set_active(true);
  // The parent is loaded and enabled before its child is touched, so a child's OnLoad can count on
  // a parent that is ready.
  EXPECT_EQ(take(), (Trace{"parent.OnLoad", "parent.OnEnable", "child.OnLoad", "child.OnEnable"}));
  EXPECT_EQ(p->count, 7);
  EXPECT_FALSE(sleeper.active_in_scene());

  frame();
  EXPECT_EQ(labels_ending_with(take(), ".OnBegin"), (Trace{"parent", "child"}));
  sleeper.set_active(true);
  EXPECT_EQ(take(), (Trace{"sleeper.OnLoad", "sleeper.OnEnable"}));
}

TEST_F(RuntimeTest, WhatOnLoadMakesOrActivatesLoadsInsideTheSameCall) {
  Object& other = world.create_object("other");
  other.set_active(false);
  probe(other, "other");
  Object& tree = world.create_object("tree");
  tree.set_active(false);
  probe(tree, "tree", {{Step::Load, [&](Probe&) {
                          object_with_probe("made");  // activation inside an activation
                          other.set_active(true);
                        }}});
  // Attached below an inactive object, so it does not load yet.
  object_with_probe("leaf", &tree);
  take();
  tree.set_active(true);
  // Both nested activations run through to their OnEnable while tree is still inside OnLoad, so
  // they land between tree.OnLoad and tree.OnEnable. The leaf waits until its parent is done.
  EXPECT_EQ(take(), (Trace{"tree.OnLoad", "made.OnLoad", "made.OnEnable", "other.OnLoad",
                           "other.OnEnable", "tree.OnEnable", "leaf.OnLoad", "leaf.OnEnable"}));
}

TEST_F(RuntimeTest, OnLoadRunsOnceAcrossDeactivationAndReactivation) {
  Probe* p = object_with_probe("p");
  frame();
  take();
  for (int i = 0; i < 2; ++i) {
    p->object().set_active(false);
    frame();
    p->object().set_active(true);
    frame();
  }
  // One round trip: the idle frame between OnDisable and OnEnable adds nothing, and neither OnLoad
  // nor OnBegin comes back. Two passes of the loop give these five lines twice.
  const Trace cycle{"p.OnDisable", "p.OnEnable", "p.OnFrame", "p.OnLateFrame", "p.OnOverlay"};
  Trace expected = cycle;
  expected.insert(expected.end(), cycle.begin(), cycle.end());
  EXPECT_EQ(take(), expected);
}

TEST_F(RuntimeTest, InstantiateLoadsTheTemplateInsideTheCall) {
  world.assets().add_template("templates/crate.json", nlohmann::json::parse(R"({
    "name": "crate",
    "components": [{"type": "Probe", "count": 5}],
    "children": [{"name": "lid", "components": [{"type": "Probe"}]}]
  })"));
  const TemplateAsset* tmpl = world.assets().load_template("templates/crate.json");
  ASSERT_NE(tmpl, nullptr);
  Object* crate = world.instantiate(*tmpl, Vec3(1.0f, 2.0f, 3.0f), Quat(1.0f, 0.0f, 0.0f, 0.0f));
  ASSERT_NE(crate, nullptr) << world.content_error();
  // The whole tree is loaded by the time instantiate() returns, the parent before its child. Only
  // OnBegin is left for the frame.
  EXPECT_EQ(take(), (Trace{"crate.OnLoad", "crate.OnEnable", "lid.OnLoad", "lid.OnEnable"}));
  EXPECT_EQ(crate->get_component<Probe>()->count, 5);
  EXPECT_EQ(crate->position(), Vec3(1.0f, 2.0f, 3.0f));
  frame();
  EXPECT_EQ(labels_ending_with(take(), ".OnBegin"), (Trace{"crate", "lid"}));
}

TEST_F(RuntimeTest, WhatIsMadeDuringAFrameLoadsAtOnceAndBeginsTheNextFrame) {
  // std::exchange gives back the old value, so the hook makes n in the first frame only. Without
  // the flag each frame would add another n and spoil the second trace.
  bool made = false;
  object_with_probe("a", nullptr, {{Step::Frame, [&](Probe&) {
                                      if (!std::exchange(made, true)) object_with_probe("n");
                                    }}});
  take();
  frame();
  // n is loaded in the middle of a.OnFrame, yet it gets no OnLateFrame or OnOverlay in this frame,
  // although those rounds had not started when it was made.
  EXPECT_EQ(take(), (Trace{"a.OnBegin", "a.OnFrame", "n.OnLoad", "n.OnEnable", "a.OnLateFrame",
                           "a.OnOverlay"}));
  frame();
  // n.OnBegin comes ahead of every step of the frame, even those of the older a.
  EXPECT_EQ(take(), (Trace{"n.OnBegin", "a.OnFrame", "n.OnFrame", "a.OnLateFrame", "n.OnLateFrame",
                           "a.OnOverlay", "n.OnOverlay"}));
}

TEST_F(RuntimeTest, WhatIsMadeDuringOnBeginBeginsTheNextFrame) {
  object_with_probe("a", nullptr, {{Step::Begin, [&](Probe&) { object_with_probe("m"); }}});
  take();
  frame();
  // m is not added to the begins already under way: it is loaded inside a.OnBegin and then sits
  // out the whole frame.
  EXPECT_EQ(take(), (Trace{"a.OnBegin", "m.OnLoad", "m.OnEnable", "a.OnFrame", "a.OnLateFrame",
                           "a.OnOverlay"}));
  frame();
  EXPECT_EQ(of("m"), (Trace{"OnBegin", "OnFrame", "OnLateFrame", "OnOverlay"}));
}

TEST_F(RuntimeTest, ADisabledComponentDoesNotBeginUntilEnabled) {
  Object& o = world.create_object("o");
  Probe* p = probe(o, "p", {{Step::Load, [](Probe& self) { self.set_enabled(false); }}});
  probe(o, "q");
  // p switched itself off inside OnLoad, so the same call goes on without its OnEnable.
  EXPECT_EQ(take(), (Trace{"p.OnLoad", "q.OnLoad", "q.OnEnable"}));
  frames(3);
  EXPECT_EQ(of("p"), Trace{});  // its object's other components step all the same
  EXPECT_EQ(count_of("q.OnFrame"), 3);

  take();
  p->set_enabled(true);
  // Enabling gives only the OnEnable that was held back. OnLoad is not repeated, and OnBegin,
  // which has not run yet, waits for the frame.
  EXPECT_EQ(take(), Trace{"p.OnEnable"});
  frame();
  EXPECT_EQ(of("p"), (Trace{"OnBegin", "OnFrame", "OnLateFrame", "OnOverlay"}));
}

// --- activation during a frame ------------------------------------------------------------------

TEST_F(RuntimeTest, DeactivatedByAnEarlierComponentGetsNoFurtherStepsThatFrame) {
  // Declared ahead of the hook, which captures it by reference: a has to be made first to come
  // before b in scene order, so b does not exist yet when the hook is written.
  Probe* b = nullptr;
  int frame_no = 0;
  object_with_probe("a", nullptr, {{Step::Frame, [&](Probe&) {
                                      // The first frame is left alone so that b begins and steps
                                      // normally. Otherwise the later return without an OnBegin
                                      // would prove nothing.
                                      if (++frame_no == 2) b->object().set_active(false);
                                    }}});
  b = object_with_probe("b");
  frame();
  take();

  frame();
  // b.OnDisable runs inside a.OnFrame. From then on b is passed over, beginning with its own turn
  // in the round that is still running.
  EXPECT_EQ(take(), (Trace{"a.OnFrame", "b.OnDisable", "a.OnLateFrame", "a.OnOverlay"}));
  frames(3);
  EXPECT_EQ(of("b"), Trace{});

  take();
  b->object().set_active(true);
  EXPECT_EQ(take(), Trace{"b.OnEnable"});
  frame();
  // b had begun before it was switched off, so there is no second OnBegin.
  EXPECT_EQ(of("b"), (Trace{"OnFrame", "OnLateFrame", "OnOverlay"}));
}

TEST_F(RuntimeTest, DeactivatingAParentDisablesOnlyTheEnabledComponentsBelowIt) {
  Probe* parent = object_with_probe("parent");
  Object& child = world.create_object("child", &parent->object());
  probe(child, "on");
  Probe* off = probe(child, "off");
  off->set_enabled(false);
  frame();
  take();
  parent->object().set_active(false);
  // off was disabled already and gets no second OnDisable from the deactivation above it.
  EXPECT_EQ(take(), (Trace{"parent.OnDisable", "on.OnDisable"}));
  EXPECT_FALSE(child.active_in_scene());
  // The deactivation of the parent leaves the child's own flag as it was.
  EXPECT_TRUE(child.active_self());
  frame();
  EXPECT_EQ(take(), Trace{});
}

// What is activated or enabled during a step starts stepping on the next frame, wherever it is
// in scene order, so that the outcome does not hang on the order of the objects.
struct WakeCase {
  const char* name;
  // Called before the first frame, so the probe is loaded but has not begun. The wake below undoes
  // it from inside another object's OnFrame.
  void (*sleep)(Probe&);
  void (*wake)(Probe&);
};
// GoogleTest finds this by argument lookup and prints the case's name in its messages. Without it
// the parameter would be shown as raw bytes.
void PrintTo(const WakeCase& c, std::ostream* os) {
  *os << c.name;
}

class WakeDuringFrameTest : public RuntimeTest, public ::testing::WithParamInterface<WakeCase> {};

TEST_P(WakeDuringFrameTest, StepsFromTheNextFrame) {
  trace_physics = true;
  const WakeCase& wake_case = GetParam();
  Probe* later = nullptr;
  bool woken = false;
  // a is made first and so comes before later in the round. Without the rule, later would be
  // reached in the very round that wakes it.
  object_with_probe("a", nullptr, {{Step::Frame, [&](Probe&) {
                                      if (!std::exchange(woken, true)) wake_case.wake(*later);
                                    }}});
  later = object_with_probe("later");
  wake_case.sleep(*later);
  take();

  frame();
  EXPECT_EQ(take(),
            (Trace{"a.OnBegin", "a.OnFrame", "later.OnEnable", "a.OnLateFrame", "a.OnOverlay"}));
  frame(0.02);
  // The frame after the waking is a full one: first the OnBegin still owed, then the physics step
  // that 0.02 allows, then the rest.
  EXPECT_EQ(of("later"),
            (Trace{"OnBegin", "OnPhysicsStep", "OnFrame", "OnLateFrame", "OnOverlay"}));
}

INSTANTIATE_TEST_SUITE_P(
    Runtime, WakeDuringFrameTest,
    ::testing::Values(WakeCase{"ObjectActivated", [](Probe& p) { p.object().set_active(false); },
                               [](Probe& p) { p.object().set_active(true); }},
                      WakeCase{"ComponentEnabled", [](Probe& p) { p.set_enabled(false); },
                               [](Probe& p) { p.set_enabled(true); }}),
    test_support::NameField());

TEST_F(RuntimeTest, ReactivatedDuringAFrameResumesItsStepsTheNextFrame) {
  // The component began long ago; waking it mid-frame must not give it the rest of this frame.
  Probe* later = nullptr;
  // Frame 1 lets later begin, frame 2 passes while it is asleep, and frame 3 wakes it.
  int frame_no = 0;
  object_with_probe("a", nullptr, {{Step::Frame, [&](Probe&) {
                                      if (++frame_no == 3) later->object().set_active(true);
                                    }}});
  later = object_with_probe("later");
  frame();
  later->object().set_active(false);
  frame();
  take();

  frame();
  EXPECT_EQ(take(), (Trace{"a.OnFrame", "later.OnEnable", "a.OnLateFrame", "a.OnOverlay"}));
  frame();
  // No OnBegin this time, which sets this case apart from the one where the component had never
  // begun.
  EXPECT_EQ(of("later"), (Trace{"OnFrame", "OnLateFrame", "OnOverlay"}));
}

// --- destruction -------------------------------------------------------------------------------

TEST_F(RuntimeTest, DestroyTakesEffectAtTheEndOfTheFrameAndTakesTheChildren) {
  Probe* parent = object_with_probe("parent");
  Probe* child = object_with_probe("child", &parent->object());
  // Has no component and so leaves nothing in the trace. Its end can be seen only through its
  // handle and the object count.
  Object* grandchild = &world.create_object("grandchild", &child->object());
  const Handle<Object> parent_h = parent->object().handle();
  const Handle<Object> grandchild_h = grandchild->handle();
  const Handle<Probe> child_h(child);
  // Starts out false and is set from OnLateFrame, so the check further down also fails if that
  // hook never runs.
  bool answered = false;
  object_with_probe("killer", nullptr,
                    {{Step::Frame,
                      [&](Probe&) {
                        // The mark goes down the tree at once, so the child's component already
                        // reports the request although nobody named it. Only the removal waits for
                        // the end of the frame.
                        world.destroy(parent->object());
                        EXPECT_TRUE(parent->object().destroy_requested());
                        EXPECT_TRUE(child->destroy_requested());
                      }},
                     {Step::LateFrame, [&](Probe&) {
                        // Still there and answering until the frame ends.
                        answered =
                            parent_h && child_h && world.find_object("parent/child") != nullptr;
                      }}});
  const size_t before = world.object_count();
  take();

  frame();
  EXPECT_TRUE(answered);
  EXPECT_FALSE(parent_h);
  EXPECT_FALSE(grandchild_h);
  EXPECT_EQ(child_h.get(), nullptr);
  // The three are parent, child and grandchild; the killer stays.
  EXPECT_EQ(world.object_count(), before - 3);
  EXPECT_EQ(world.find_object("parent"), nullptr);
  // Destroyed objects finish the frame they are in.
  EXPECT_EQ(take(), (Trace{"parent.OnBegin", "child.OnBegin", "killer.OnBegin", "parent.OnFrame",
                           "child.OnFrame", "killer.OnFrame", "parent.OnLateFrame",
                           "child.OnLateFrame", "killer.OnLateFrame", "parent.OnOverlay",
                           "child.OnOverlay", "killer.OnOverlay", "parent.OnDisable",
                           "child.OnDisable", "parent.OnDestroyed", "child.OnDestroyed"}));
}

TEST_F(RuntimeTest, DestroyWithADelayTakesEffectAtTheEndOfTheFrameInWhichItRunsOut) {
  Probe* p = object_with_probe("p");
  const Handle<Object> h = p->object().handle();
  // Four frames of 0.1 bring 0.4 and the object stays. The ten paused frames add nothing. The next
  // 0.1 reaches 0.5, and the object goes at the end of that frame.
  world.destroy(p->object(), 0.5);
  frames(4, 0.1);
  EXPECT_TRUE(h);
  EXPECT_EQ(count_of("p.OnDestroyed"), 0);
  // Delays run in game time: a paused game keeps the object.
  world.set_time_scale(0.0f);
  frames(10, 0.1);
  EXPECT_TRUE(h);
  world.set_time_scale(1.0f);
  take();
  frame(0.1);
  EXPECT_FALSE(h);
  EXPECT_EQ(take(),
            (Trace{"p.OnFrame", "p.OnLateFrame", "p.OnOverlay", "p.OnDisable", "p.OnDestroyed"}));
}

TEST_F(RuntimeTest, DestroyingAComponentLeavesItsObjectAndTheOtherComponents) {
  Object& o = world.create_object("o");
  Probe* keep = probe(o, "keep");
  Probe* gone = probe(o, "gone");
  // A handle, because the plain pointer must not be followed once the component is gone, whereas
  // the handle then tests as false.
  const Handle<Probe> gone_h(gone);
  frame();
  world.destroy(*gone);
  EXPECT_TRUE(gone->destroy_requested());
  EXPECT_FALSE(keep->destroy_requested());
  take();
  frame();
  // Like an object, a component finishes its frame before it is disabled and destroyed.
  EXPECT_EQ(of("gone"), (Trace{"OnFrame", "OnLateFrame", "OnOverlay", "OnDisable", "OnDestroyed"}));
  EXPECT_FALSE(gone_h);
  ASSERT_EQ(o.components().size(), 1u);
  // The survivor is still the same instance at the same address, so pointers to it stay good when
  // a neighbour is removed.
  EXPECT_EQ(o.get_component<Probe>(), keep);
  take();
  frame();
  EXPECT_EQ(take(), (Trace{"keep.OnFrame", "keep.OnLateFrame", "keep.OnOverlay"}));
}

TEST_F(RuntimeTest, OnDestroyedRunsOnlyForComponentsThatLoaded) {
  Object& o = world.create_object("o");
  // Inactive before the probe is attached, so OnLoad never runs. Nothing has to be undone, and the
  // trace stays empty, without an OnDisable either.
  o.set_active(false);
  probe(o, "never_loaded");
  world.destroy(o);
  frame();
  EXPECT_EQ(take(), Trace{});
}

TEST_F(RuntimeTest, DestroyingDuringIterationIsSafe) {
  // Every component destroys itself, its neighbour twice and a random object, and makes a new
  // one, in every step it gets; the sanitizer build is what watches this.
  std::vector<Handle<Object>> all;
  Hook havoc = [&](Probe& self) {
    world.destroy(self.object());
    // The result is used as an index without a check, so range() has to leave out its upper bound.
    // The list is never empty here, as it is filled before the first frame.
    const size_t i = static_cast<size_t>(world.random().range(0, static_cast<int>(all.size())));
    // Entries are never taken out of the list, so many of them name objects that are gone by now.
    // Their handles give null and are passed over.
    if (Object* other = all[i].get()) {
      world.destroy(*other);
      // The second request for the same object in the same frame must change nothing.
      world.destroy(*other);
    }
    // The remainder wraps the neighbour of the last entry round to the first: with 50 entries,
    // index 49 leads to 0.
    if (Object* other = all[(i + 1) % all.size()].get()) world.destroy(*other);
    // Objects are made even from inside OnDestroyed, while the world is taking others apart. The
    // limit of 400 keeps that from growing without end.
    if (all.size() < 400) all.push_back(world.create_object("spawn").handle());
  };
  for (int i = 0; i < 50; ++i) {
    Probe* p = object_with_probe("o" + std::to_string(i), nullptr,
                                 {{Step::PhysicsStep, havoc},
                                  {Step::Frame, havoc},
                                  {Step::LateFrame, havoc},
                                  {Step::Destroyed, havoc}});
    all.push_back(p->object().handle());
    world.create_object("child", &p->object());
  }
  // Each frame of 0.05 is long enough for physics steps, so the hook for those runs as well.
  frames(10, 0.05);
  // However many requests named it, the object is torn down once.
  EXPECT_EQ(count_of("o0.OnDestroyed"), 1);
  std::vector<Probe*> left;
  world.find_all(left);
  // Every probe asks for its own destruction in its first step, so none can be left. The spawned
  // objects may be, but they carry no probe.
  EXPECT_TRUE(left.empty());
}

}  // namespace
}  // namespace engine::test
