// The committed barrel, cube and egg, loaded from the content folder and broken for real: each
// family behaves as the base classes do with the same content.

#include <string>

#include "destruction/control/cargo.h"
#include "destruction/pieces/example_breakables.h"
#include "engine/content/loader.h"
#include "tests/destruction/destruction_fixture.h"

namespace destruction::test {
namespace {

struct FamilyCase {
  const char* file;
  // Active pieces of levels 0 to 3 once a forced break has run as deep as it may.
  size_t counts[4];
  bool releasesCargo;
};
void PrintTo(const FamilyCase& c, std::ostream* os) {
  *os << c.file;
}

class FamilyTest : public DestructionTest, public ::testing::WithParamInterface<FamilyCase> {
 protected:
  FamilyTest() {
    std::string error;
    loaded_ = engine::content::load_content_folder(world, RATGAME_SOURCE_DIR "/content", error);
    EXPECT_TRUE(loaded_) << error;
    floor();
  }
  bool loaded_ = false;
};

TEST_P(FamilyTest, AForcedBreakRunsDownItsLevelsAndLetsItsCargoGo) {
  const FamilyCase& c = GetParam();
  ASSERT_TRUE(loaded_);
  engine::Object* prop = world.instantiate(c.file, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f});
  ASSERT_NE(prop, nullptr);
  auto* controller = prop->get_component<PhysicsController>();
  ASSERT_NE(controller, nullptr);
  controller->breakThoughLevel = 2;
  frames(3);
  engine::Object& wholeObject = *prop->child(0);
  auto* whole = wholeObject.get_component<PhysicsController_DL0>();
  ASSERT_NE(whole, nullptr);
  const engine::Vec3 at = wholeObject.position();
  whole->breakObject(true);
  // The whole object is switched off, not destroyed; its cargo comes out where it stood (read
  // now: a round cargo rolls off among the pieces afterwards).
  EXPECT_FALSE(wholeObject.active_self());
  for (Cargo* released : active<Cargo>()) {
    const engine::Vec3 offset = released->object().position() - at;
    EXPECT_LT(offset.x * offset.x + offset.z * offset.z, 0.01f) << "let go where the prop stood";
  }
  const engine::Handle<engine::Object> kept(&wholeObject);
  frames(60);
  EXPECT_NE(kept.get(), nullptr);
  EXPECT_EQ(active<PhysicsController_DL0>().size(), c.counts[0]);
  EXPECT_EQ(active<PhysicsController_DL1>().size(), c.counts[1]);
  EXPECT_EQ(active<PhysicsController_DL2>().size(), c.counts[2]);
  EXPECT_EQ(active<PhysicsController_DL3>().size(), c.counts[3]);
  // Broken pieces are gone and what they let go stands free in the scene.
  if (c.counts[3] > 0) {
    EXPECT_TRUE(all<PhysicsController_DL1>().empty());
    EXPECT_TRUE(all<PhysicsController_DL2>().empty());
    for (PhysicsController_DL3* debris : active<PhysicsController_DL3>()) {
      EXPECT_EQ(debris->object().parent(), nullptr);
    }
  }
  for (PhysicsController_DL1* large : active<PhysicsController_DL1>()) {
    EXPECT_EQ(large->object().parent(), nullptr);
  }
  EXPECT_EQ(active<Cargo>().size(), c.releasesCargo ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Families, FamilyTest,
    ::testing::Values(FamilyCase{"templates/destruction/barrel.json", {0, 0, 0, 96}, true},
                      FamilyCase{"templates/destruction/egg.json", {0, 0, 0, 96}, true},
                      FamilyCase{"templates/destruction/cube.json", {0, 8, 0, 0}, false}),
    [](const auto& info) {
      const std::string file = info.param.file;
      const size_t slash = file.find_last_of('/');
      return file.substr(slash + 1, file.find('.', slash) - slash - 1);
    });

}  // namespace
}  // namespace destruction::test
