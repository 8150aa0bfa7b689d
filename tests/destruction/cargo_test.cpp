/*
 * Checks how a prop's level-0 pieces draw cargo while the prop loads, keep it while whole and
 * release it when they break. Cargo kinds are registered as templates, and the prop's controller
 * keeps the prepared, deactivated cargo in one stack per kind, unless a piece is set to hold its
 * own. A break activates the cargo with the piece's position and motion, and from then on the
 * Cargo component runs its lifetime and collider growth. Tests that force a break step some frames
 * after building the prop and read the result before stepping further.
 */
#include <algorithm>

#include "destruction/control/cargo.h"
#include "destruction/control/physics_controller_cargo.h"
#include "destruction/pieces/physics_controller_dl0_cargo.h"
#include "destruction/pieces/physics_controller_dl1.h"
#include "destruction/pieces/physics_controller_dl2.h"
#include "destruction/pieces/physics_controller_dl3.h"
#include "engine/core/random.h"
#include "tests/destruction/destruction_fixture.h"

namespace destruction::test {
namespace {

class CargoTest : public DestructionTest {
 protected:
  // A cargo kind: a small box of `mass` carrying a Cargo component with `cargoFields`.
  std::string addCargoTemplate(const std::string& name, float mass,
                               const json& cargoFields = json::object(),
                               const json& colliders = json::array({box(0.2f, 0.2f, 0.2f)})) {
    // The path follows from the name alone, so kinds that differ within one test need different
    // names.
    const std::string path = "templates/test/cargo_" + name + ".json";
    json cargo = {{"type", "Cargo"}};
    // Fields given by the test are merged over the bare component, for example a lifetime or a
    // collider switch.
    cargo.update(cargoFields);
    json components = {cargo, body(mass)};
    for (const json& c : colliders) components.push_back(c);
    world.assets().add_template(path,
                                {{"name", name}, {"tag", "Cargo"}, {"components", components}});
    return path;
  }

  // A cargo prop whose level-0 pieces draw from `kinds`.
  engine::Object* makeCargoProp(const std::vector<std::string>& kinds, int wholeObjects = 1,
                                json controllerFields = json::object(),
                                json pieceFields = json::object()) {
    PropSetup setup;
    setup.controller = "PhysicsController_Cargo";
    setup.piece = "PhysicsController_DL0_Cargo";
    setup.wholeObjects = wholeObjects;
    // The mass test builds on this 5: with cargo of mass 2 the whole object weighs 7.
    setup.wholeMass = 5.0f;
    // Set last, so `kinds` replaces any cargoObjects entry the caller put in controllerFields.
    controllerFields["cargoObjects"] = kinds;
    setup.controllerFields = controllerFields;
    setup.pieceFields = pieceFields;
    return makeProp(setup, {0.0f, 0.0f, 0.0f});
  }

  // Child i of the prop is its i-th whole object. The component is dereferenced unchecked, so this
  // suits only props from makeCargoProp or with the same piece type.
  static PhysicsController_DL0_Cargo& piece(engine::Object* prop, size_t i = 0) {
    return *prop->child(i)->get_component<PhysicsController_DL0_Cargo>();
  }
  static float massOf(const engine::Object& o) {
    return o.get_component<engine::RigidBody>()->mass;
  }
  // Finds active cargo only, so cargo still waiting in a stack does not count as loose.
  std::vector<Cargo*> loose() const { return active<Cargo>(); }
};

TEST_F(CargoTest, TheDrawFollowsTheRunsSeedAndThePropNotTheClock) {
  const std::vector<std::string> kinds = {addCargoTemplate("a", 1.0f), addCargoTemplate("b", 1.0f),
                                          addCargoTemplate("c", 1.0f)};
  // Twelve props in a row, each drawing for its two whole objects; `seed` is the run's.
  auto draws = [&](uint64_t seed, double realTime) {
    // Seed and clock must be set before any prop is made, because the pieces have already drawn by
    // the time makeProp returns.
    world.random().set_seed(seed);
    world.time().real_time = realTime;
    std::vector<int> kindsDrawn;
    for (int i = 0; i < 12; ++i) {
      PropSetup setup;
      setup.controller = "PhysicsController_Cargo";
      setup.piece = "PhysicsController_DL0_Cargo";
      setup.wholeObjects = 2;
      setup.controllerFields = {{"cargoObjects", kinds}};
      // Each call reuses the same twelve positions, while the number in the prop's template path
      // keeps rising. Equal draws therefore cannot hinge on that number.
      engine::Object* prop = makeProp(setup, {3.0f * i, 0.0f, 40.0f});
      kindsDrawn.push_back(piece(prop, 0).CargoStackNum());
      kindsDrawn.push_back(piece(prop, 1).CargoStackNum());
      const auto& controller = *prop->get_component<PhysicsController_Cargo>();
      // Every whole object's cargo waits, deactivated, in the stack of the kind it drew.
      int waiting = 0;
      // The sum over the three kinds must equal the two whole objects, whichever kinds they drew.
      for (int k = 0; k < 3; ++k) waiting += controller.CargoInStack(k);
      EXPECT_EQ(waiting, 2);
    }
    return kindsDrawn;
  };
  const std::vector<int> first = draws(7, 0.0);
  // The same run draws the same, whatever the clock says.
  EXPECT_EQ(draws(7, 77.5), first);
  // The props' first pieces do not all draw one kind (they all did, seeded with 0).
  std::vector<int> firstPieces;
  // The list holds two draws per prop, so every second entry, starting at 0, is a prop's first
  // piece.
  for (size_t i = 0; i < first.size(); i += 2) firstPieces.push_back(first[i]);
  // Together the two checks demand that kind 0 turns up among the twelve first pieces but does not
  // fill them all.
  EXPECT_GT(std::count(firstPieces.begin(), firstPieces.end(), 0), 0);
  EXPECT_LT(std::count(firstPieces.begin(), firstPieces.end(), 0), 12);
  // Another run's seed draws otherwise.
  EXPECT_NE(draws(8, 0.0), first);
  EXPECT_TRUE(loose().empty());
}

TEST_F(CargoTest, TheDrawDoesNotDisturbTheGamesSharedRandomNumbers) {
  const std::vector<std::string> kinds = {addCargoTemplate("a", 1.0f), addCargoTemplate("b", 1.0f)};
  world.random().set_seed(42);
  // A second generator with the same seed shows what the shared one should give next. Had loading
  // the prop taken even one number from the shared one, the two would be out of step.
  engine::Random reference(42);
  world.time().real_time = 3.5;
  makeCargoProp(kinds, 3);
  EXPECT_EQ(world.random().next_u32(), reference.next_u32());
}

TEST_F(CargoTest, TheCargosMassIsAddedToTheWholeObject) {
  struct Case {
    bool overrideMass;
    bool localCargo;
    float expected;
  };
  const std::string kind = addCargoTemplate("two", 2.0f);
  // The cargo's 2 is added to whichever base mass applies: 5 + 2 = 7, or 250 + 2 = 252 when
  // objectMass overrides the body's own. Where the cargo is held makes no difference.
  for (const Case& c : {Case{false, false, 7.0f}, Case{true, false, 252.0f},
                        Case{false, true, 7.0f}, Case{true, true, 252.0f}}) {
    json pieceFields = json::object();
    if (c.localCargo) pieceFields = {{"useLocalCargo", true}, {"_cargoObject", kind}};
    engine::Object* prop = makeCargoProp(
        {kind}, 1, {{"overrideMass", c.overrideMass}, {"objectMass", 250.0f}}, pieceFields);
    EXPECT_FLOAT_EQ(massOf(*prop->child(0)), c.expected)
        << "overrideMass " << c.overrideMass << ", own cargo " << c.localCargo;
    const auto& controller = *prop->get_component<PhysicsController_Cargo>();
    // A piece's own cargo is held by the piece, not by the controller's stacks.
    EXPECT_EQ(controller.CargoInStack(0), c.localCargo ? 0 : 1);
    EXPECT_EQ(piece(prop).LocalCargoObject() != nullptr, c.localCargo);
  }
}

TEST_F(CargoTest, AForcedBreakReleasesTheCargoWhereThePieceWasMovingAsItMoved) {
  // Without gravity nothing alters the velocities set below, so they can be compared exactly.
  physics().set_gravity(engine::Vec3(0.0f));
  for (bool localCargo : {false, true}) {
    const std::string kind = addCargoTemplate("box", 1.0f);
    json pieceFields = json::object();
    if (localCargo) pieceFields = {{"useLocalCargo", true}, {"_cargoObject", kind}};
    engine::Object* prop = makeCargoProp({kind}, 1, {{"breakThoughLevel", 0}}, pieceFields);
    frames(3);
    PhysicsController_DL0_Cargo& whole = piece(prop);
    engine::RigidBody& body = *whole.object().get_component<engine::RigidBody>();
    body.set_velocity({3.0f, 0.0f, 1.0f});
    body.set_angular_velocity({0.0f, 2.0f, 0.0f});
    // Taken before the break, as the position the cargo must appear at.
    const engine::Vec3 at = whole.object().position();
    whole.breakObject(true);
    ASSERT_FALSE(whole.object().active_self()) << "own cargo " << localCargo;
    engine::Object* cargo = whole.ReleasedCargo();
    ASSERT_NE(cargo, nullptr);
    // No frame runs between the break and these checks, so the release has to happen inside
    // breakObject itself.
    EXPECT_TRUE(cargo->active_self());
    EXPECT_EQ(cargo->position(), at);
    const auto* cargoBody = cargo->get_component<engine::RigidBody>();
    EXPECT_EQ(cargoBody->velocity(), engine::Vec3(3.0f, 0.0f, 1.0f));
    EXPECT_EQ(cargoBody->angular_velocity(), engine::Vec3(0.0f, 2.0f, 0.0f));
    // The next pass builds its prop at the same spot. Everything is destroyed here, and the frame
    // after it carries the destruction out.
    for (engine::Object* root : world.roots()) world.destroy(*root);
    frames(1);
  }
}

TEST_F(CargoTest, ABarrelDroppedHardBreaksThroughItsLevelsAndItsCargoMovesOnWithThePieces) {
  // Frictionless, so that the barrel keeps sliding after it lands. The floor has no rigid body,
  // so the impact force is the plain landing speed, about 8 m/s here.
  floor().get_component<engine::BoxCollider>()->friction = 0.0f;
  const std::string kind = addCargoTemplate("box", 1.0f);
  engine::Object* prop = makeCargoProp(
      {kind}, 1, {{"DL1BreakStrength", 5}, {"DL2BreakStrength", 5}, {"DL3BreakStrength", 5}});
  // The floor's top is at y 0 and the 1 m box is centred at 4, so it falls 3.5 m and lands at
  // about 8 m/s, above the strengths of 5.
  prop->set_position({0.0f, 4.0f, 0.0f});
  prop->child(0)->get_component<engine::BoxCollider>()->friction = 0.0f;
  frames(1);
  piece(prop).object().get_component<engine::RigidBody>()->set_velocity({4.0f, 0.0f, 0.0f});
  PhysicsController_DL0_Cargo& whole = piece(prop);
  // The fall takes under a second, about 45 frames. The limit of 200 frames, 4 s, only keeps a
  // barrel that never breaks from looping forever.
  int frame = 0;
  while (whole.object().active_self() && frame++ < 200) frames(1);
  ASSERT_FALSE(whole.object().active_self()) << "the barrel never broke";
  engine::Object* cargo = whole.ReleasedCargo();
  ASSERT_NE(cargo, nullptr);
  // In the frame of the break the cargo and the large pieces move as the barrel moved.
  const engine::Vec3 cargoVelocity = cargo->get_component<engine::RigidBody>()->velocity();
  // The loop ended in the very frame of the break, so these pieces have not yet moved apart. Their
  // number is the fixture's two pieces per level-1 group.
  const std::vector<PhysicsController_DL1*> large = active<PhysicsController_DL1>();
  ASSERT_EQ(large.size(), 2u);
  for (PhysicsController_DL1* p : large) {
    EXPECT_EQ(p->object().get_component<engine::RigidBody>()->velocity(), cargoVelocity);
  }
  EXPECT_GT(cargoVelocity.x, 1.0f) << "the barrel was sliding along +x";
  // The impact was handed down: a large piece breaks at its first touch, however gentle. The
  // level-2 stack holds one group per whole object, so the other large piece stays whole.
  frames(60);
  EXPECT_EQ(active<PhysicsController_DL1>().size(), 1u);
  // The broken large piece gave a group of two level-2 pieces, each carrying two level-3 pieces. A
  // level-2 piece that has broken in turn is counted by half its debris, so the sum stays 2: one
  // whole and one broken give 1 + 2 / 2.
  EXPECT_EQ(active<PhysicsController_DL2>().size() + active<PhysicsController_DL3>().size() / 2,
            2u);
  EXPECT_TRUE(cargo->active_self());
}

TEST_F(CargoTest, WithoutCargoKindsNothingIsPreparedAndNothingReleased) {
  // The pieces ask for their own cargo but name none, and the controller's list is empty too. The
  // message is expected twice, matching the two whole objects.
  engine::Object* prop = makeCargoProp({}, 2, {{"breakThoughLevel", 0}}, {{"useLocalCargo", true}});
  EXPECT_EQ(logCount("Need to add cargo objects to array"), 2);
  auto& controller = *prop->get_component<PhysicsController_Cargo>();
  // Popping from an empty stack must give null and log a message, not fail.
  EXPECT_EQ(controller.PopCargo(0), nullptr);
  EXPECT_EQ(logCount("Add cargo to the CargoObjects array and ensure no slots are empty."), 1);
  frames(3);
  // The piece still breaks; it just has nothing to let go.
  piece(prop).breakObject(true);
  EXPECT_FALSE(piece(prop).object().active_self());
  EXPECT_EQ(piece(prop).ReleasedCargo(), nullptr);
  EXPECT_TRUE(loose().empty());
}

TEST_F(CargoTest, ReleasedCargoLivesItsLifetimeFromTheRelease) {
  physics().set_gravity(engine::Vec3(0.0f));
  const std::string kind = addCargoTemplate("box", 1.0f, {{"lifetime", 2}});
  engine::Object* prop = makeCargoProp({kind}, 1, {{"breakThoughLevel", 0}});
  // Long after load: a lifetime counted from the load would be over already.
  frames(150);
  // The 150 frames before this are 3 s, longer than the lifetime of 2 s.
  piece(prop).breakObject(true);
  engine::Object* cargo = piece(prop).ReleasedCargo();
  ASSERT_NE(cargo, nullptr);
  // The handle reads as null once the object is gone, where the raw pointer would dangle.
  const engine::Handle<engine::Object> handle(cargo);
  // The loop stops about 1.95 s after the release, just inside the lifetime. Five more frames add
  // 0.1 s and carry the time past 2 s.
  const double released = now();
  while (now() < released + 1.95) frames(1);
  EXPECT_NE(handle.get(), nullptr) << "gone before its lifetime";
  frames(5);
  EXPECT_EQ(handle.get(), nullptr) << "still there after its lifetime";
}

TEST_F(CargoTest, TheCollidersStartShrunkenAndGrowBackToTheirFullSize) {
  struct Case {
    const char* name;
    json fields;
    bool boxShrinks;
    bool sphereShrinks;
  };
  physics().set_gravity(engine::Vec3(0.0f));
  // Each kind carries both colliders, so the one not asked to shrink serves as the control and
  // must keep its full size.
  const json both =
      json::array({box(0.4f, 0.2f, 0.2f),
                   {{"type", "SphereCollider"}, {"radius", 0.3f}, {"center", {0.0f, 1.0f, 0.0f}}}});
  // With both switches on only the box shrinks: scaleBoxCol takes precedence over
  // scaleSphereCollider.
  for (const Case& c :
       {Case{"box", {{"scaleBoxCol", true}}, true, false},
        Case{"sphere", {{"scaleSphereCollider", true}}, false, true},
        Case{"both", {{"scaleBoxCol", true}, {"scaleSphereCollider", true}}, true, false}}) {
    const std::string kind = addCargoTemplate(c.name, 1.0f, c.fields, both);
    engine::Object* prop = makeCargoProp({kind}, 1, {{"breakThoughLevel", 0}});
    frames(3);
    piece(prop).breakObject(true);
    engine::Object& cargo = *piece(prop).ReleasedCargo();
    auto& boxCol = *cargo.get_component<engine::BoxCollider>();
    auto& sphereCol = *cargo.get_component<engine::SphereCollider>();
    frames(1);  // the start step shrinks; this frame's growth then closes a sixth of the gap
    // For the box this is 0.4 x 0.125 = 0.05, and one frame of growth brings it to 0.05 + 0.35 x
    // 0.2 = 0.12.
    const float shrunkX = 0.4f * 0.125f;
    const float afterOneFrame = shrunkX + (0.4f - shrunkX) * 0.2f;
    if (c.boxShrinks) {
      EXPECT_NEAR(boxCol.size.x, afterOneFrame, 1e-5f) << c.name;
    } else {
      EXPECT_FLOAT_EQ(boxCol.size.x, 0.4f) << c.name;
    }
    // Worked the same way, the radius starts at 0.0375 and reaches 0.0375 + 0.2625 x 0.2 = 0.09
    // after the frame.
    const float sphereShrunk = 0.3f * 0.125f;
    if (c.sphereShrinks) {
      EXPECT_NEAR(sphereCol.radius, sphereShrunk + (0.3f - sphereShrunk) * 0.2f, 1e-5f) << c.name;
    } else {
      EXPECT_FLOAT_EQ(sphereCol.radius, 0.3f) << c.name;
    }
    frames(100);
    EXPECT_NEAR(boxCol.size.x, 0.4f, 1e-3f) << c.name;
    // The size may still be a hair short of full after these frames, but growth must not overshoot
    // it.
    EXPECT_LE(boxCol.size.x, 0.4f) << c.name;
    EXPECT_NEAR(sphereCol.radius, 0.3f, 1e-3f) << c.name;
    for (engine::Object* root : world.roots()) world.destroy(*root);
    frames(1);
  }
}

}  // namespace
}  // namespace destruction::test
