// Timed sequences: coroutines that a component starts and the frame loop resumes after their
// waits, stopped for good when their object is deactivated or destroyed.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/world.h"
#include "tests/engine/runtime_fixture.h"
#include "tests/support/case_names.h"

namespace engine::test {
namespace {

// Sets a flag when the coroutine's frame is freed, so that a stopped sequence can be seen to
// have let go of its locals. Sequences that outlive the test (the world frees them) pass null.
struct FreedFlag {
  bool* freed;
  ~FreedFlag() {
    if (freed) *freed = true;
  }
};

// One wait of each kind between the notes, so the trace shows where the coroutine stopped. The
// first part runs without any frame at all.
Sequence a_wait_b_frame_c(Probe& p) {
  p.note("a");
  co_await seconds(0.5);
  p.note("b");
  co_await next_frame();
  p.note("c");
}

Sequence tick_every(Probe& p, double interval, bool* freed) {
  // A local of the coroutine. The loop below never ends, so its destructor runs only when the
  // suspended frame is freed from outside.
  FreedFlag flag{freed};
  for (;;) {
    co_await seconds(interval);
    p.note("tick");
  }
}

Sequence tick_every_frame(Probe& p) {
  for (;;) {
    co_await next_frame();
    p.note("frame");
  }
}

TEST_F(RuntimeTest, ASequenceRunsToItsFirstWaitInsideStartThenResumesAfterEachWait) {
  Probe* p = object_with_probe("p");
  take();
  p->start_sequence(a_wait_b_frame_c(*p));
  EXPECT_EQ(take(), Trace{"p.a"});
  EXPECT_EQ(world.running_sequences(), 1u);

  std::vector<std::string> seen;
  for (int i = 1; i <= 8; ++i) {
    frame(0.1);
    for (const auto& line : take()) {
      // The line keeps its text from the dot on and gets the frame's number in front: p.b seen in
      // frame 5 becomes 5.b.
      if (line == "p.b" || line == "p.c") seen.push_back(std::to_string(i) + line.substr(1));
    }
  }
  // Five frames of 0.1 make up the 0.5, so b comes in frame 5. The frame wait that follows is not
  // met by the same frame, which puts c in frame 6.
  EXPECT_EQ(seen, (std::vector<std::string>{"5.b", "6.c"}));
  EXPECT_EQ(world.running_sequences(), 0u);
}

TEST_F(RuntimeTest, ASequenceWaitCountsFromTheMomentOfTheWait) {
  Probe* p = object_with_probe("p");
  // Puts 0.3 on the clock first. A wait of 0.2 measured from zero would be overdue at once and
  // tick in the next frame.
  frames(3, 0.1);
  p->start_sequence(tick_every(*p, 0.2, nullptr));
  take();
  frames(1, 0.1);
  EXPECT_EQ(count_of("p.tick"), 0);
  frames(1, 0.1);
  EXPECT_EQ(count_of("p.tick"), 1);
  frames(4, 0.1);
  // Six frames after the start make 0.6, which is three waits of 0.2.
  EXPECT_EQ(count_of("p.tick"), 3);
}

TEST_F(RuntimeTest, SecondsWaitWhileTheTimeScaleIsZeroButFramesStillPass) {
  Probe* p = object_with_probe("p");
  p->start_sequence(tick_every(*p, 0.1, nullptr));
  p->start_sequence(tick_every_frame(*p));
  world.set_time_scale(0.0f);
  frames(20, 0.1);
  EXPECT_EQ(count_of("p.tick"), 0);
  // A pause screen still animates through frame waits.
  EXPECT_EQ(count_of("p.frame"), 20);
  world.set_time_scale(1.0f);
  frames(2, 0.1);
  // One tick for each frame of 0.1 since the clock runs again; the paused frames are not made up
  // for.
  EXPECT_EQ(count_of("p.tick"), 2);
}

struct StopCase {
  const char* name;
  void (*stop)(World&, Probe&);
  void (*undo)(Probe&);  // what a reactivation would look like; null when nothing comes back
  int ticks;             // a destroyed object still runs the rest of the frame it was destroyed in
};
void PrintTo(const StopCase& c, std::ostream* os) {
  *os << c.name;
}

class SequenceStopTest : public RuntimeTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(SequenceStopTest, StopsForGoodAndFreesItsFrame) {
  const StopCase& c = GetParam();
  // The extra level is for the case that switches off the parent instead of the object itself.
  Object& parent = world.create_object("parent");
  Probe* p = probe(world.create_object("o", &parent), "p");
  bool freed = false;
  p->start_sequence(tick_every(*p, 0.1, &freed));
  frames(3, 0.1);
  EXPECT_EQ(count_of("p.tick"), 3);
  c.stop(world, *p);
  frames(2, 0.1);
  // Bringing the object back must not revive the sequence. The five further frames would add ticks
  // if it did.
  if (c.undo) {
    c.undo(*p);
    frames(5, 0.1);
  }
  // Destruction waits for the end of the frame, which leaves time for a fourth tick. The other
  // ways to stop act at once and leave it at three.
  EXPECT_EQ(count_of("p.tick"), c.ticks);
  EXPECT_TRUE(freed);
  EXPECT_EQ(world.running_sequences(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, SequenceStopTest,
    ::testing::Values(
        StopCase{"ObjectDeactivated", [](World&, Probe& p) { p.object().set_active(false); },
                 [](Probe& p) { p.object().set_active(true); }, 3},
        StopCase{"ParentDeactivated",
                 [](World&, Probe& p) { p.object().parent()->set_active(false); },
                 [](Probe& p) { p.object().parent()->set_active(true); }, 3},
        StopCase{"ObjectDestroyed", [](World& w, Probe& p) { w.destroy(p.object()); }, nullptr, 4},
        StopCase{"ComponentDestroyed", [](World& w, Probe& p) { w.destroy(p); }, nullptr, 4},
        StopCase{"StoppedByHand", [](World&, Probe& p) { p.stop_all_sequences(); }, nullptr, 3}),
    test_support::NameField());

TEST_F(RuntimeTest, ADisabledComponentKeepsItsSequencesRunning) {
  Probe* p = object_with_probe("p");
  p->start_sequence(tick_every(*p, 0.1, nullptr));
  p->set_enabled(false);
  frames(3, 0.1);
  // Only deactivating the object stops its sequences; switching off the component that started
  // them does not.
  EXPECT_EQ(count_of("p.tick"), 3);
}

// Run with and without the first wait, so the object is switched off once from the frame loop and
// once from inside start_sequence(). A running coroutine cannot be cut short, so it goes on to its
// next wait and is dropped there.
Sequence switch_off_own_object(Probe& p, bool wait_first) {
  if (wait_first) co_await next_frame();
  p.note("off");
  p.object().set_active(false);
  p.note("goes on to its wait");
  co_await seconds(0.1);
  p.note("never");
}

Sequence destroy_own_object(Probe& p) {
  co_await next_frame();
  p.world().destroy(p.object());
  p.note("goes on to its wait");
  // The object is destroyed at the end of this same frame, so the frame being waited for never
  // resumes the sequence.
  co_await next_frame();
  p.note("never");
}

TEST_F(RuntimeTest, ASequenceMayDeactivateOrDestroyItsOwnObject) {
  for (const bool wait_first : {false, true}) {
    SCOPED_TRACE(wait_first ? "after a wait" : "inside start_sequence");
    Probe* p = object_with_probe("p");
    p->start_sequence(switch_off_own_object(*p, wait_first));
    if (wait_first) frame(0.1);
    EXPECT_FALSE(p->object().active_self());
    p->object().set_active(true);  // not a way to bring the sequence back
    // Time enough for the wait of 0.1 to run out three times over, had the sequence survived.
    frames(3, 0.1);
    EXPECT_EQ(count_of("p.off"), 1);
    EXPECT_EQ(count_of("p.goes on to its wait"), 1);
    EXPECT_EQ(count_of("p.never"), 0);
    EXPECT_EQ(world.running_sequences(), 0u);
    // Both passes use the same name, so the object and its trace lines are cleared away before the
    // next one counts from zero.
    world.destroy(p->object());
    frame();
    take();
  }

  Probe* q = object_with_probe("q");
  q->start_sequence(destroy_own_object(*q));
  frames(3);
  EXPECT_EQ(count_of("q.goes on to its wait"), 1);
  EXPECT_EQ(count_of("q.never"), 0);
  EXPECT_EQ(world.running_sequences(), 0u);
}

Sequence wait_once(Probe& p) {
  co_await seconds(0.05);
  p.note("child done");
}

Sequence spawn_children(Probe& p, int n) {
  co_await next_frame();
  // The starts happen while the world is resuming this very sequence, so the set of running ones
  // grows by 40 in the middle of that work.
  for (int i = 0; i < n; ++i) p.start_sequence(wait_once(p));
  p.note("spawned");
}

TEST_F(RuntimeTest, ASequenceMayStartMoreSequences) {
  Probe* p = object_with_probe("p");
  p->start_sequence(spawn_children(*p, 40));
  frame(0.1);
  EXPECT_EQ(count_of("p.spawned"), 1);
  // The spawner has ended and no longer counts. The children wait 0.05 from the moment they
  // started, so the 0.1 of this frame does not count for them and they finish in the next.
  EXPECT_EQ(world.running_sequences(), 40u);
  frame(0.1);
  EXPECT_EQ(count_of("p.child done"), 40);
  EXPECT_EQ(world.running_sequences(), 0u);
}

TEST_F(RuntimeTest, ASequenceStartedOnAnInactiveObjectDoesNotRunAndIsLogged) {
  Probe* p = object_with_probe("p");
  p->object().set_active(false);
  take();
  p->start_sequence(a_wait_b_frame_c(*p));
  // Not even the first note is there, so the body was never entered, although a sequence normally
  // runs to its first wait inside the call.
  EXPECT_EQ(take(), Trace{});
  EXPECT_EQ(world.running_sequences(), 0u);
  EXPECT_EQ(log_count("sequence not started"), 1);
}

}  // namespace
}  // namespace engine::test
