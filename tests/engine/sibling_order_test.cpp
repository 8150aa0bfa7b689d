// Objects keep the order they came in among their siblings, through destruction and moves, and
// whatever reads a list of siblings sees the objects that exist, in that order, and nothing else:
// also from the callbacks that run while a frame's destruction takes effect.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {
namespace {

std::vector<std::string> names_of(const std::vector<Object*>& list) {
  std::vector<std::string> out;
  for (const Object* o : list) out.push_back(o ? o->name() : std::string("<hole>"));
  return out;
}

// Looks at the roots and at one parent's children as its object is destroyed.
class Watcher : public Component {
 public:
  static void describe(TypeBuilder<Watcher>&) {}
  static inline Object* parent = nullptr;
  static inline Object* to_move = nullptr;
  static inline std::vector<size_t> roots_seen;
  static inline std::vector<std::string> faults;

 protected:
  void OnDestroyed() override {
    const std::vector<Object*>& roots = world().roots();
    roots_seen.push_back(roots.size());
    for (const Object* r : roots) {
      if (!r) faults.push_back("a hole among the roots");
    }
    if (!parent) return;
    for (size_t i = 0; i < parent->child_count(); ++i) {
      if (!parent->child(i)) faults.push_back("a hole among the children");
    }
    if (parent->children().size() != parent->child_count()) faults.push_back("two counts");
    // A move in the middle of the destruction, out of a list that has holes.
    if (to_move) {
      to_move->set_parent(nullptr, true);
      to_move = nullptr;
    }
  }
};

TEST(SiblingOrder, ManyDestroyedInOneFrameLeaveTheRestInOrderAndNoReaderSeesAHole) {
  Log::set_echo(false);
  Registry registry;
  registry.add<Watcher>("Watcher");
  World world(registry);
  constexpr int kRoots = 600;
  std::vector<Object*> roots;
  for (int i = 0; i < kRoots; ++i) {
    roots.push_back(&world.create_object("r" + std::to_string(i)));
    roots.back()->add_component<Watcher>();
  }
  Object& parent = *roots[1];
  std::vector<Object*> children;
  for (int i = 0; i < 10; ++i) {
    children.push_back(&world.create_object("c" + std::to_string(i), &parent));
    children.back()->add_component<Watcher>();
  }
  Watcher::parent = &parent;
  Watcher::to_move = children[9];
  Watcher::roots_seen.clear();
  Watcher::faults.clear();
  world.step_frame(1.0 / 60.0);

  // Every third root from the front (the parent stays), and the even children.
  std::vector<std::string> roots_left;
  int destroyed_roots = 0;
  for (int i = 0; i < kRoots; ++i) {
    if (i % 3 == 0) {
      world.destroy(*roots[i]);
      ++destroyed_roots;
    } else {
      roots_left.push_back(roots[i]->name());
    }
  }
  for (int i = 0; i < 10; i += 2) world.destroy(*children[i]);
  world.step_frame(1.0 / 60.0);

  EXPECT_EQ(Watcher::faults, std::vector<std::string>{});
  // Each callback saw the roots that existed then: those destroyed before it had gone. The
  // first to go (r0) is followed by the others in order, so the k-th root's callback sees the
  // roots less the k destroyed before it, and the moved child from its second callback on.
  ASSERT_EQ(Watcher::roots_seen.size(), static_cast<size_t>(destroyed_roots + 5));
  for (int k = 0; k < destroyed_roots; ++k) {
    EXPECT_EQ(Watcher::roots_seen[k], static_cast<size_t>(kRoots - k + (k > 0 ? 1 : 0))) << k;
  }
  roots_left.push_back("c9");  // moved to the roots during the destruction: last
  EXPECT_EQ(names_of(world.roots()), roots_left);
  EXPECT_EQ(names_of(parent.children()), (std::vector<std::string>{"c1", "c3", "c5", "c7"}));
  EXPECT_EQ(parent.child(3)->name(), "c7");
  EXPECT_EQ(parent.child(4), nullptr);

  // Moves and new objects after the holes keep the order too.
  children[3]->set_parent(nullptr, true);
  world.create_object("new");
  world.create_object("c10", &parent);
  roots_left.push_back("c3");
  roots_left.push_back("new");
  EXPECT_EQ(names_of(world.roots()), roots_left);
  EXPECT_EQ(names_of(parent.children()), (std::vector<std::string>{"c1", "c5", "c7", "c10"}));
  EXPECT_NE(world.find_object("r599"), nullptr);
  EXPECT_EQ(world.find_object("r0"), nullptr);

  // A whole room torn down from the front leaves nothing behind (the parent goes with it).
  Watcher::parent = nullptr;
  for (Object* r : std::vector<Object*>(world.roots())) world.destroy(*r);
  world.step_frame(1.0 / 60.0);
  EXPECT_TRUE(world.roots().empty());
  EXPECT_EQ(world.object_count(), 0u);
  Log::set_echo(true);
}

}  // namespace
}  // namespace engine
