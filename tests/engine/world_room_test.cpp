// The world's own lists keep room for everything that exists, so that a frame that wakes,
// schedules and destroys many pooled objects at once (a break) allocates nothing.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"

// The sanitizer build keeps its own operator new; the count runs in the other builds.
#if defined(__SANITIZE_ADDRESS__)
#define WORLD_COUNTS_ALLOCATIONS 0
#else
#define WORLD_COUNTS_ALLOCATIONS 1
#include "bench/counting_new.h"
#endif

namespace engine {
namespace {

// A pooled piece: it asks for a delayed call as it begins, the way a piece schedules its break.
class Pooled : public Component {
 public:
  static void describe(TypeBuilder<Pooled>& t) { t.op("expire", &Pooled::expire); }
  int begun = 0;
  int expired = 0;
  void expire() { ++expired; }

 protected:
  void OnBegin() override {
    ++begun;
    invoke("expire", 0.05);
  }
};

uint64_t news_now() {
#if WORLD_COUNTS_ALLOCATIONS
  return g_new_calls.load(std::memory_order_relaxed);
#else
  return 0;
#endif
}

TEST(WorldRoom, WakingSchedulingAndDestroyingAPoolInOneFrameAllocatesNothing) {
  if (!WORLD_COUNTS_ALLOCATIONS) GTEST_SKIP() << "allocations are counted outside the sanitizer";
  Log::set_echo(false);
  Registry registry;
  registry.add<Pooled>("Pooled");
  World world(registry);
  constexpr int kPieces = 500;
  // Made at load, set aside: a root each (the way a break leaves its pieces in the scene) with a
  // child, both with a component.
  std::vector<Object*> pieces;
  for (int i = 0; i < kPieces; ++i) {
    Object& piece = world.create_object("Piece");
    piece.add_component<Pooled>();
    world.create_object("Part", &piece).add_component<Pooled>();
    piece.set_active(false);
    pieces.push_back(&piece);
  }
  world.step_frame(1.0 / 60.0);

  const uint64_t before = news_now();
  for (Object* piece : pieces) piece->set_active(true);
  world.step_frame(1.0 / 60.0);  // every piece begins and schedules its call
  for (int i = 0; i < kPieces; i += 2) world.destroy(*pieces[i]);
  for (int f = 0; f < 6; ++f) world.step_frame(1.0 / 60.0);  // the calls run, half the pool goes
  const uint64_t news = news_now() - before;

  int begun = 0;
  int expired = 0;
  for (int i = 1; i < kPieces; i += 2) {
    begun += pieces[i]->get_component<Pooled>()->begun;
    expired += pieces[i]->get_component<Pooled>()->expired;
  }
  EXPECT_EQ(begun, kPieces / 2);
  EXPECT_EQ(expired, kPieces / 2) << "the delayed calls of the pieces left ran";
  EXPECT_EQ(world.pending_delayed_calls(), 0u);
  EXPECT_EQ(news, 0u);
  Log::set_echo(true);
}

// Makes many objects from one of the world's callbacks, so that the world makes room in the
// lists it is walking at that moment.
class Spawner : public Component {
 public:
  enum class From { Begin, Frame, DelayedCall, Destroyed };
  static void describe(TypeBuilder<Spawner>& t) { t.op("spawn", &Spawner::spawn); }
  static inline From from = From::Begin;
  static inline int made = 0;
  void spawn() {
    for (int i = 0; i < 2000; ++i) world().create_object("Spawned").add_component<Pooled>();
    made += 2000;
  }

 protected:
  void OnBegin() override {
    if (from == From::Begin) spawn();
    if (from == From::DelayedCall) invoke("spawn", 0.0);
  }
  void OnFrame() override {
    if (from == From::Frame && made == 0) spawn();
  }
  void OnDestroyed() override {
    if (from == From::Destroyed) spawn();
  }
};

// The lists are walked by index (or not grown while walked): the sanitizer build calls any
// walk of a moved list a use after free, and the components after the spawner would run from
// freed memory.
TEST(WorldRoom, ObjectsMadeFromInsideAWalkLeaveItWhole) {
  Log::set_echo(false);
  for (Spawner::From from : {Spawner::From::Begin, Spawner::From::Frame, Spawner::From::DelayedCall,
                             Spawner::From::Destroyed}) {
    SCOPED_TRACE(static_cast<int>(from));
    Registry registry;
    registry.add<Pooled>("Pooled");
    registry.add<Spawner>("Spawner");
    World world(registry);
    Spawner::from = from;
    Spawner::made = 0;
    std::vector<Pooled*> after;
    Object& spawner = world.create_object("Spawner");
    spawner.add_component<Spawner>();
    for (int i = 0; i < 20; ++i)
      after.push_back(world.create_object("After").add_component<Pooled>());
    world.step_frame(1.0 / 60.0);
    world.step_frame(1.0 / 60.0);
    if (from == Spawner::From::Destroyed) {
      world.destroy(spawner);
      for (Pooled* p : after) world.destroy(p->object());
    }
    world.step_frame(1.0 / 60.0);
    world.step_frame(1.0 / 60.0);
    EXPECT_EQ(Spawner::made, 2000);
    if (from != Spawner::From::Destroyed) {
      for (Pooled* p : after) EXPECT_EQ(p->begun, 1);
    }
  }
  Log::set_echo(true);
}

}  // namespace
}  // namespace engine
