// Delayed calls: a component's own registered operations called after a delay in game time,
// once or repeating, cancelled with their component.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/world.h"
#include "tests/engine/runtime_fixture.h"
#include "tests/support/case_names.h"

namespace engine::test {
namespace {

// Steps `n` frames and returns the numbers (1-based) of those in which `probe` was pinged.
std::vector<int> ping_frames(World& world, Probe& probe, int n, double real) {
  std::vector<int> out;
  for (int i = 1; i <= n; ++i) {
    const int before = probe.pings;
    world.step_frame(real);
    // The frame's number goes in once for each ping, so two pings in frame 3 give {3, 3} and a
    // burst cannot pass for a single call.
    for (int k = before; k < probe.pings; ++k) out.push_back(i);
  }
  return out;
}

// One single call: when it is made, how long it waits and which frame must run it.
struct DueCase {
  const char* name;
  int frames_before;  // game time that passes before the call is made
  double real;
  double delay;
  int fires_in_frame;  // counted from the call
};
void PrintTo(const DueCase& c, std::ostream* os) {
  *os << c.name;
}

class DelayedCallDueTest : public RuntimeTest, public ::testing::WithParamInterface<DueCase> {};

TEST_P(DelayedCallDueTest, FiresOnceInTheFirstFrameWhoseGameTimeReachesTheDueTime) {
  const DueCase& c = GetParam();
  Probe* p = object_with_probe("p");
  frames(c.frames_before, c.real);
  p->invoke("ping", c.delay);
  EXPECT_TRUE(p->is_invoking("ping"));
  // Runs 20 frames past the expected one, so a second firing would show as an extra number.
  const std::vector<int> fired = ping_frames(world, *p, c.fires_in_frame + 20, c.real);
  EXPECT_EQ(fired, std::vector<int>{c.fires_in_frame});
  EXPECT_FALSE(p->is_invoking("ping"));
  EXPECT_EQ(world.pending_delayed_calls(), 0u);
}

// A call fires in the first frame whose time reaches it: 0.55 at 0.1 a frame is missed by frame 5
// and met by frame 6. MadeMidGame calls at 0.3, so it is due at 0.5, two frames on. In the stall
// case each half-second frame counts for so little that two fall short of 0.3 and only the third
// reaches it.
INSTANTIATE_TEST_SUITE_P(
    DelayedCalls, DelayedCallDueTest,
    ::testing::Values(
        DueCase{"ZeroDelay", 0, 0.1, 0.0, 1}, DueCase{"NegativeDelayMeansNow", 0, 0.1, -1.0, 1},
        DueCase{"ExactMultipleOfTheFrame", 0, 0.1, 0.5, 5},
        DueCase{"BetweenFrames", 0, 0.1, 0.55, 6}, DueCase{"JustPastAFrame", 0, 0.1, 0.1001, 2},
        DueCase{"SixtiethsOfASecond", 0, 1.0 / 60.0, 1.0, 60},
        // 0.02 and 0.03 are not exact in binary; the sums must still meet them.
        DueCase{"FiftiethsOfASecond", 0, 0.02, 1.0, 50},
        DueCase{"ThirtythirdsOfASecond", 0, 0.03, 0.09, 3}, DueCase{"MadeMidGame", 3, 0.1, 0.2, 2},
        DueCase{"StallsAreCapped", 0, 0.5, 0.3, 3}),
    test_support::NameField());

// One repeating call and the frames, counted from 1, in which it must fire.
struct RepeatCase {
  const char* name;
  double delay;
  double interval;
  double real;
  int frames;
  std::vector<int> fires;
};
void PrintTo(const RepeatCase& c, std::ostream* os) {
  *os << c.name;
}

class RepeatingCallTest : public RuntimeTest, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(RepeatingCallTest, FiresFirstAfterItsDelayThenAtItsInterval) {
  const RepeatCase& c = GetParam();
  Probe* p = object_with_probe("p");
  p->invoke_repeating("ping", c.delay, c.interval);
  EXPECT_EQ(ping_frames(world, *p, c.frames, c.real), c.fires);
  // Unlike a single call, a repeating one stays pending after it has fired.
  EXPECT_TRUE(p->is_invoking("ping"));
}

// With a delay and interval of 0.25 the call is due at 0.25, 0.5, 0.75 and 1.0, which frames of
// 0.1 reach in frames 3, 5, 8 and 10. ImmediateStart is due at 0, 0.3 and 0.6: it fires in frame 1
// at 0.1, yet the next is in frame 3, where counting from the firing would give frame 4.
INSTANTIATE_TEST_SUITE_P(
    DelayedCalls, RepeatingCallTest,
    ::testing::Values(
        RepeatCase{"DelayThenInterval", 0.5, 0.2, 0.1, 13, {5, 7, 9, 11, 13}},
        RepeatCase{"IntervalNotAMultipleOfTheFrame", 0.25, 0.25, 0.1, 10, {3, 5, 8, 10}},
        // The interval runs from the time the call was due, not from the frame it fired in.
        RepeatCase{"ImmediateStart", 0.0, 0.3, 0.1, 7, {1, 3, 6}},
        // An interval shorter than a frame fires once a frame, never in bursts.
        RepeatCase{"ShorterThanAFrame", 0.0, 0.001, 0.1, 5, {1, 2, 3, 4, 5}}),
    test_support::NameField());

// The interval is shorter than a frame, so more calls fall due than fire. The surplus has to be
// dropped: kept, it would be overdue already and go on firing while game time stands still.
TEST_F(RuntimeTest, AShortRepeatingCallBuildsNoBacklogThatFiresWhilePaused) {
  Probe* p = object_with_probe("p");
  p->invoke_repeating("ping", 0.0, 0.005);
  frames(60);
  EXPECT_EQ(p->pings, 60);
  world.set_time_scale(0.0f);
  frames(30);
  EXPECT_EQ(p->pings, 60);
  world.set_time_scale(1.0f);
  frames(2);
  // One ping for each of the two frames, so the pause left nothing to catch up on.
  EXPECT_EQ(p->pings, 62);
}

TEST_F(RuntimeTest, DelayedCallsWaitWhileTheTimeScaleIsZero) {
  Probe* p = object_with_probe("p");
  p->invoke("ping", 0.1);
  p->invoke_repeating("pong", 0.05, 0.05);
  world.set_time_scale(0.0f);
  // Frames still run here, but game time does not move, so neither call comes due.
  frames(100);
  EXPECT_EQ(p->pings, 0);
  EXPECT_EQ(p->pongs, 0);
  world.set_time_scale(1.0f);
  frames(1, 0.1);
  EXPECT_EQ(p->pings, 1);
  // By 0.1 the repeating call has been due twice, at 0.05 and 0.1, but it fires at most once a
  // frame.
  EXPECT_EQ(p->pongs, 1);
}

// Tries an inactive object first, then an active one whose component is disabled. Each time a
// second frame runs to show that the single calls do not repeat.
TEST_F(RuntimeTest, DelayedCallsStillFireWhileTheObjectIsInactiveOrTheComponentDisabled) {
  Probe* p = object_with_probe("p");
  p->invoke("ping", 0.1);
  p->invoke("pong", 0.1);
  p->object().set_active(false);
  frames(2, 0.1);
  EXPECT_EQ(p->pings, 1);
  p->object().set_active(true);
  p->set_enabled(false);
  p->invoke("ping", 0.1);
  frames(2, 0.1);
  EXPECT_EQ(p->pings, 2);
  EXPECT_EQ(p->pongs, 1);
}

// A way of destroying the component, as a plain function pointer; the lambdas in the table capture
// nothing and so convert to it.
struct DestroyCase {
  const char* name;
  void (*destroy)(World&, Probe&);
};
void PrintTo(const DestroyCase& c, std::ostream* os) {
  *os << c.name;
}

class DelayedCallDestroyTest : public RuntimeTest,
                               public ::testing::WithParamInterface<DestroyCase> {};

TEST_P(DelayedCallDestroyTest, NeverFireOnceTheirComponentIsGone) {
  Object& parent = world.create_object("parent");
  Probe* p = probe(world.create_object("o", &parent), "p");
  // Due in the third frame of 0.1. The component is destroyed during the second, so this must
  // never run.
  p->invoke("ping", 0.25);
  p->invoke_repeating("pong", 0.0, 0.05);
  frame(0.1);
  EXPECT_EQ(p->pongs, 1);
  GetParam().destroy(world, *p);
  // Destruction waits for the end of the frame; until then the component answers its calls.
  frame(0.1);
  // Shows where delayed calls run in a frame, after OnFrame and before OnLateFrame, and that pong
  // still fires in the frame that ends with the destruction. p must not be used after that frame.
  EXPECT_EQ(of("p"),
            (Trace{"OnLoad", "OnEnable", "OnBegin", "OnFrame", "pong", "OnLateFrame", "OnOverlay",
                   "OnFrame", "pong", "OnLateFrame", "OnOverlay", "OnDisable", "OnDestroyed"}));

  // A new component in the freed slot must not inherit the old calls.
  Probe* next = object_with_probe("next");
  take();
  // Half a second takes game time well past the old ping's due time, so a call left behind would
  // have fired by now.
  frames(5, 0.1);
  EXPECT_EQ(next->pings, 0);
  EXPECT_EQ(next->pongs, 0);
  EXPECT_EQ(count_of("p.ping"), 0);
  EXPECT_EQ(world.pending_delayed_calls(), 0u);
}

// Destroys the component alone, then its object, then the object's parent, which must take the
// component with it.
INSTANTIATE_TEST_SUITE_P(
    DelayedCalls, DelayedCallDestroyTest,
    ::testing::Values(DestroyCase{"Component", [](World& w, Probe& p) { w.destroy(p); }},
                      DestroyCase{"Object", [](World& w, Probe& p) { w.destroy(p.object()); }},
                      DestroyCase{"Parent",
                                  [](World& w, Probe& p) { w.destroy(*p.object().parent()); }}),
    test_support::NameField());

TEST_F(RuntimeTest, CancelStopsOneOperationOrAll) {
  Probe* p = object_with_probe("p");
  p->invoke_repeating("ping", 0.0, 0.1);
  p->invoke("pong", 0.3);
  frames(2, 0.1);
  p->cancel_invoke("ping");
  EXPECT_FALSE(p->is_invoking("ping"));
  EXPECT_TRUE(p->is_invoking("pong"));
  EXPECT_TRUE(p->is_invoking({}));  // anything at all
  // pong is due at 0.3, in the first of these frames; ping stays at the two calls it made before
  // it was cancelled.
  frames(3, 0.1);
  EXPECT_EQ(p->pings, 2);
  EXPECT_EQ(p->pongs, 1);

  p->invoke_repeating("ping", 0.0, 0.1);
  p->invoke_repeating("pong", 0.0, 0.1);
  // Cancelled before a frame has run, so even calls with no delay must not fire and the counts
  // below stay as they were.
  p->cancel_all_invokes();
  EXPECT_FALSE(p->is_invoking({}));
  frames(3, 0.1);
  EXPECT_EQ(p->pings, 2);
  EXPECT_EQ(p->pongs, 1);
}

// The first ping comes in frame 1 and asks for a pong. In frame 2 that pong, due at 0.1, runs
// ahead of the ping due at 0.15, which cancels itself while running and must not be put back. Its
// own pong follows in frame 3, and frame 4 has no calls.
TEST_F(RuntimeTest, ACallMayCancelItselfOrScheduleAnother) {
  Probe* p = object_with_probe("p");
  p->on_ping = [](Probe& self) {
    if (self.pings == 2) self.cancel_invoke("ping");
    self.invoke("pong", 0.0);  // due at once, yet it waits for the next frame's calls
  };
  p->invoke_repeating("ping", 0.0, 0.15);
  take();
  frames(4, 0.1);
  EXPECT_EQ(of("p"), (Trace{"OnBegin", "OnFrame", "ping", "OnLateFrame", "OnOverlay", "OnFrame",
                            "pong", "ping", "OnLateFrame", "OnOverlay", "OnFrame", "pong",
                            "OnLateFrame", "OnOverlay", "OnFrame", "OnLateFrame", "OnOverlay"}));
}

// One frame of 0.1 covers the four due times, so only their sorting decides the order. The two
// calls due at 0.06 keep the order they were made in, b before a, although a's component is the
// older.
TEST_F(RuntimeTest, CallsDueTogetherFireInDueTimeOrderThenInTheOrderTheyWereMade) {
  Probe* a = object_with_probe("a");
  Probe* b = object_with_probe("b");
  b->invoke("ping", 0.06);
  a->invoke("pong", 0.06);
  a->invoke("ping", 0.03);
  b->invoke("pong", 0.01);
  take();
  frame(0.1);
  Trace calls;
  for (const auto& line : trace) {
    // The trace also holds the frame callbacks, so only the delayed calls are picked out.
    if (line.ends_with(".ping") || line.ends_with(".pong")) calls.push_back(line);
  }
  EXPECT_EQ(calls, (Trace{"b.pong", "a.ping", "b.ping", "a.pong"}));
}

TEST_F(RuntimeTest, AnUnknownOperationIsLoggedOnceAndNeverCalled) {
  Probe* p = object_with_probe("p");
  p->invoke("explode", 0.0);
  p->invoke_repeating("explode", 0.0, 0.1);
  object_with_probe("q")->invoke("explode", 0.0);  // same class, same name: already said
  // Tested before a frame has run: the name is looked up when the call is made, and an unknown one
  // is never queued.
  EXPECT_FALSE(p->is_invoking("explode"));
  EXPECT_EQ(world.pending_delayed_calls(), 0u);
  frames(3);
  EXPECT_EQ(log_count("explode"), 1);
  EXPECT_EQ(log_count("Probe has no operation \"explode\""), 1);

  // A component type the registry does not know has no operations at all.
  struct Unlisted : Component {};
  // "ping" is an operation of Probe, but that does not help another class: operations are looked
  // up by the component's own type.
  Unlisted* u = world.create_object("u").add_component<Unlisted>();
  u->invoke("ping", 0.0);
  frames(2);
  EXPECT_EQ(log_count("has no operation \"ping\""), 1);
}

}  // namespace
}  // namespace engine::test
