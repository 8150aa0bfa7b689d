// Finding objects and components, and handles that stop resolving once what they name is gone.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/world.h"
#include "tests/engine/runtime_fixture.h"
#include "tests/support/case_names.h"

namespace engine::test {
namespace {

// Runs the world's and an object's lookups against one small tree of active and inactive objects
// and compares the pointers they return. The fixture builds that tree afresh for each of its
// tests, which then switch objects on or off and look again. The lookup by name or path runs from
// a table of cases over the same tree. The handle test at the end makes its own objects, destroys
// one and checks that its old handles stay null even after the slot is taken again. Marker is put
// on no object, so that looking for it must give null.
class Marker : public Component {};

// level
//   enemies
//     e1 (enemy)        active
//       hat
//     e2 (enemy)        inactive
//   sleeping            inactive
//     e3 (enemy)        active itself, inactive through its parent
// player (player)
class FindingTest : public RuntimeTest {
 protected:
  // The order of these calls matters, since tests expect results in scene order. e3 is made first
  // and its parent put to sleep afterwards, so e3's own flag stays on and waking the parent alone
  // brings it back.
  FindingTest() {
    level = &world.create_object("level");
    enemies = &world.create_object("enemies", level);
    e1 = make_enemy("e1", enemies);
    hat = &world.create_object("hat", &e1->object());
    e2 = make_enemy("e2", enemies);
    e2->object().set_active(false);
    sleeping = &world.create_object("sleeping", level);
    e3 = make_enemy("e3", sleeping);
    sleeping->set_active(false);
    // A second root, made last, so it comes after everything under level in scene order.
    player = object_with_probe("player");
    player->object().set_tag("player");
  }
  Probe* make_enemy(const std::string& name, Object* parent) {
    Probe* p = object_with_probe(name, parent);
    p->object().set_tag("enemy");
    return p;
  }

  // Set by the constructor. The tests on this fixture only switch objects on and off and destroy
  // none, so the plain pointers stay good.
  Object* level;
  Object* enemies;
  Object* hat;
  Object* sleeping;
  Probe* e1;
  Probe* e2;
  Probe* e3;
  Probe* player;
};

TEST_F(FindingTest, FindSingleAndFindAllSkipInactiveObjectsInSceneOrder) {
  EXPECT_EQ(world.find_single<Probe>(), e1);
  std::vector<Probe*> all;
  world.find_all(all);
  // e2 is left out by its own flag, e3 by its parent's.
  EXPECT_EQ(all, (std::vector<Probe*>{e1, player}));
  EXPECT_EQ(world.find_single<Marker>(), nullptr);

  e1->object().set_active(false);
  EXPECT_EQ(world.find_single<Probe>(), player);
  // e3 becomes active without being touched itself, and comes ahead of player in scene order.
  sleeping->set_active(true);
  EXPECT_EQ(world.find_single<Probe>(), e3);
}

TEST_F(FindingTest, FindWithTagSkipsInactiveObjects) {
  EXPECT_EQ(world.find_with_tag("enemy"), &e1->object());
  EXPECT_EQ(world.find_with_tag("player"), &player->object());
  EXPECT_EQ(world.find_with_tag("nobody"), nullptr);
  std::vector<Object*> enemies_found;
  world.find_all_with_tag("enemy", enemies_found);
  // e2 and e3 carry the tag too, so only their being inactive keeps them out.
  EXPECT_EQ(enemies_found, (std::vector<Object*>{&e1->object()}));
  EXPECT_TRUE(e1->object().compare_tag("enemy"));
}

struct PathCase {
  const char* path;
  bool include_inactive;
  const char* expected;  // the name of the object found, or null
};
void PrintTo(const PathCase& c, std::ostream* os) {
  *os << '"' << c.path << '"' << (c.include_inactive ? " inactive too" : "") << " finds "
      << (c.expected ? c.expected : "nothing");
}
// Test names must be unique and not empty: the suffix keeps the two "e2" cases apart, and the
// empty path gets a name of its own.
std::string path_case_name(const ::testing::TestParamInfo<PathCase>& info) {
  const PathCase& c = info.param;
  const std::string path = test_support::case_name(c.path);
  return (path.empty() ? "EmptyPath" : path) + (c.include_inactive ? "_InactiveToo" : "");
}

class FindObjectTest : public FindingTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(FindObjectTest, ByNameOrPath) {
  const PathCase& c = GetParam();
  Object* found = world.find_object(c.path, c.include_inactive);
  // Null has its own branch because comparing a string with a null char pointer is undefined.
  if (!c.expected) {
    // The message is only built on failure, when found is not null.
    EXPECT_EQ(found, nullptr) << found->name();
  } else {
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name(), c.expected);
  }
}

// A single name after the root may be any descendant, but a longer path must match step by step:
// "level/e1" finds e1, while "level/e1/hat" finds nothing because enemies is missing from it.
INSTANTIATE_TEST_SUITE_P(
    Finding, FindObjectTest,
    ::testing::Values(
        PathCase{"e1", false, "e1"}, PathCase{"player", false, "player"},
        PathCase{"e2", false, nullptr}, PathCase{"e2", true, "e2"}, PathCase{"e3", false, nullptr},
        PathCase{"e3", true, "e3"}, PathCase{"level/enemies/e1", false, "e1"},
        PathCase{"level/enemies/e1/hat", false, "hat"},
        PathCase{"enemies/e1", false, "e1"},  // a path may start below a root
        PathCase{"level/e1", false, "e1"},    // one name: any descendant
        PathCase{"level/sleeping/e3", false, nullptr}, PathCase{"level/sleeping/e3", true, "e3"},
        PathCase{"level/enemies/nobody", false, nullptr}, PathCase{"level/e1/hat", false, nullptr},
        PathCase{"", false, nullptr}, PathCase{"nobody", true, nullptr}),
    path_case_name);

TEST_F(FindingTest, ComponentsInChildrenAndInParents) {
  EXPECT_EQ(level->get_component_in_children<Probe>(), e1);
  // The object asked is itself inactive, so e3 is passed over although its own flag is on.
  EXPECT_EQ(sleeping->get_component_in_children<Probe>(), nullptr);
  EXPECT_EQ(sleeping->get_component_in_children<Probe>(true), e3);
  EXPECT_EQ(e1->object().get_component_in_children<Probe>(), e1);  // itself first

  std::vector<Probe*> found;
  level->get_components_in_children(found);
  EXPECT_EQ(found, (std::vector<Probe*>{e1}));
  found.clear();
  level->get_components_in_children(found, true);
  EXPECT_EQ(found, (std::vector<Probe*>{e1, e2, e3}));

  // hat has no Probe, so the search climbs to e1. The search from enemies climbs to level and
  // finds none.
  EXPECT_EQ(hat->get_component_in_parent<Probe>(), e1);
  EXPECT_EQ(e1->object().get_component_in_parent<Probe>(), e1);
  EXPECT_EQ(enemies->get_component_in_parent<Probe>(), nullptr);
}

// --- handles -------------------------------------------------------------------------------------

TEST_F(RuntimeTest, AHandleToAGoneObjectStaysNullWhenItsSlotIsReused) {
  Probe* p = object_with_probe("old");
  const Handle<Object> old_object = p->object().handle();
  const Handle<Probe> old_probe(p);
  // Made from the Probe handle, so a handle typed as the base class is checked for staleness as
  // well.
  const Handle<Component> old_component(old_probe);
  world.destroy(p->object());
  // Destruction takes effect at the end of a frame, so the handles are only expected to be null
  // after this.
  frame();
  ASSERT_FALSE(old_object);
  ASSERT_FALSE(old_probe);

  // The slot table hands freed slots out again; make objects until one lands in the old slot.
  Probe* reused = nullptr;
  // Object and component have slots of their own, and both must match in the same pass. The bound
  // makes the test fail rather than loop for ever if slots are not reused.
  for (int i = 0; i < 16 && !reused; ++i) {
    Probe* q = object_with_probe("new");
    if (q->object().slot_id().index == old_object.id().index &&
        q->slot_id().index == old_probe.id().index) {
      reused = q;
    }
  }
  ASSERT_NE(reused, nullptr) << "no slot was reused";
  EXPECT_EQ(old_object.get(), nullptr);
  EXPECT_EQ(old_probe.get(), nullptr);
  EXPECT_EQ(old_component.get(), nullptr);
  // Both name the same slot index, so equality has to rest on more than the index.
  EXPECT_FALSE(old_object == reused->object().handle());
  EXPECT_EQ(Handle<Probe>(reused).get(), reused);
  EXPECT_TRUE(old_object == nullptr);
  EXPECT_EQ(Handle<Object>().get(), nullptr);
}

}  // namespace
}  // namespace engine::test
