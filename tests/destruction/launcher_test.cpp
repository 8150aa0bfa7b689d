/*
 * Fires a launcher by pressed buttons and follows its shots out of their pools and back. The
 * fixture registers a plain and an explosive shot template, and makeLauncher spawns a launcher
 * with two muzzles and steps one frame so that its pools are filled. Tests then press a button,
 * step a frame and compare the shots out in the scene, counted by tag, with those left in the
 * pool. They cover direction and lifetime, the wait between shots, pools that run dry and the
 * explosion at a breakable piece.
 */
#include <glm/geometric.hpp>

#include "destruction/control/explosion_sphere_controller.h"
#include "destruction/control/launcher.h"
#include "destruction/control/projectile.h"
#include "destruction/pieces/physics_controller_dl0.h"
#include "tests/destruction/destruction_fixture.h"

namespace destruction::test {
namespace {

class LauncherTest : public DestructionTest {
 protected:
  static constexpr const char* kPlain = "templates/test/shot.json";
  static constexpr const char* kExplosive = "templates/test/shot_explosive.json";

  LauncherTest() {
    // Shots must fly straight for the checks of direction and distance to hold.
    physics().set_gravity(engine::Vec3(0.0f));
    for (auto [path, type, tag] : {std::tuple{kPlain, "Projectile", "Shot"},
                                   std::tuple{kExplosive, "projectile_Explosive", "Blast"}}) {
      // The tag doubles as the name, and out() later tells plain from explosive shots by it.
      world.assets().add_template(path, {{"name", tag},
                                         {"tag", tag},
                                         {"components",
                                          {{{"type", type}},
                                           body(0.5f, false),
                                           {{"type", "SphereCollider"}, {"radius", 0.05f}}}}});
    }
  }

  // A launcher turned a quarter to the right (it fires along +x), whose muzzles, 2 apart, face
  // other ways still: the shots must fly along the launcher's forward direction all the same.
  Launcher& makeLauncher(int stackSize, bool explosive) {
    // The muzzles are given as paths that start at the launcher's own name, so they must match the
    // names of the object and its children below.
    json launcher = {{"type", "Launcher"},
                     {"projectile", kPlain},
                     {"explosiveProjectile", kExplosive},
                     {"useExplodingProjectiles", explosive},
                     {"stackSize", stackSize},
                     {"launchHole1", "Launcher/Hole1"},
                     {"launchHole2", "Launcher/Hole2"}};
    engine::Object* o = spawn(
        "templates/test/launcher.json",
        {{"name", "Launcher"},
         {"tag", "Launcher"},
         {"components", {launcher}},
         {"children",
          {{{"name", "Hole1"}, {"position", {0.0f, 0.0f, 0.0f}}, {"rotation", {0.0f, 40.0f, 0.0f}}},
           {{"name", "Hole2"},
            {"position", {2.0f, 0.0f, 0.0f}},
            {"rotation", {30.0f, 0.0f, 0.0f}}}}}},
        {0.0f, 1.0f, 0.0f});
    o->set_rotation(engine::quat_from_euler({0.0f, 90.0f, 0.0f}));
    frames(1);  // the launcher starts and fills its pools
    return *o->get_component<Launcher>();
  }

  void press(std::string_view button) { world.input().press_button(button); }
  // Counts only shots that are out: those waiting in a pool are not found, as a full pool of 60
  // gives 0 here.
  size_t out(const char* tag) {
    std::vector<engine::Object*> found;
    world.find_all_with_tag(tag, found);
    return found.size();
  }
};

TEST_F(LauncherTest, APairFliesParallelAlongTheLaunchersForwardAndReturnsAfterItsLifetime) {
  Launcher& launcher = makeLauncher(60, false);
  EXPECT_EQ(launcher.ProjectilesInPool(), 60);
  EXPECT_EQ(out("Shot"), 0u);
  press("Fire1");
  frames(1);
  const double fired = now();
  std::vector<Projectile*> shots = active<Projectile>();
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(launcher.ProjectilesInPool(), 58);
  const engine::Vec3 forward = launcher.object().forward();
  ASSERT_NEAR(forward.x, 1.0f, 1e-5f);
  const engine::Vec3 start0 = shots[0]->object().position();
  const engine::Vec3 start1 = shots[1]->object().position();
  EXPECT_NEAR(glm::length(start1 - start0), 2.0f, 1e-4f) << "one shot from each muzzle";
  for (Projectile* shot : shots) {
    // Had a shot taken its muzzle's direction, the first would be 40 degrees off this velocity.
    EXPECT_NEAR(glm::length(shot->object().get_component<engine::RigidBody>()->velocity() -
                            forward * 50.0f),
                0.0f, 1e-3f);
  }
  // At 50 m/s this is 0.2 s and about 10 m of flight, enough for shots that are not parallel to
  // show it in their distance.
  frames(10);
  // Both moved the same way: still the muzzles' distance apart.
  EXPECT_NEAR(glm::length(shots[1]->object().position() - shots[0]->object().position()), 2.0f,
              1e-3f);
  while (now() < fired + 9.99) frames(1);
  // The shots are checked just short of ten seconds and again three frames later, so both an early
  // and a late return would fail.
  EXPECT_EQ(out("Shot"), 2u) << "back before their ten seconds";
  frames(3);
  EXPECT_EQ(out("Shot"), 0u) << "still out after their ten seconds";
  EXPECT_EQ(launcher.ProjectilesInPool(), 60);
}

TEST_F(LauncherTest, ShotsAreHalfASecondApartForBothButtons) {
  Launcher& launcher = makeLauncher(60, true);
  // Both buttons in one frame: only the plain pair goes.
  press("Fire1");
  // The wait is shared: the plain pair starts it, and the explosive pair is refused in the same
  // frame.
  press("Fire2");
  frames(1);
  EXPECT_EQ(out("Shot"), 2u);
  EXPECT_EQ(out("Blast"), 0u);
  // Again within half a second: nothing.
  for (const char* button : {"Fire1", "Fire2"}) {
    // The presses come 6 and 12 frames after the shot, at 0.12 s and 0.24 s, so both fall inside
    // the wait.
    frames(5);
    press(button);
    frames(1);
  }
  EXPECT_EQ(out("Shot"), 2u);
  EXPECT_EQ(out("Blast"), 0u);
  // The next press lands 33 frames, or 0.66 s, after the last shot but only 0.42 s after the last
  // refused press. It fires, so a refused press does not start the wait again.
  frames(20);
  press("Fire2");
  frames(1);
  EXPECT_EQ(out("Blast"), 2u);
  EXPECT_EQ(launcher.ExplosiveProjectilesInPool(), 58);
}

TEST_F(LauncherTest, APoolFiresWhatItHasAndThenNothing) {
  struct Case {
    int stackSize;
    std::vector<size_t> outAfterEachPress;
  };
  // With 3 in the pool the first press takes two and the second fires the single one left; the
  // third finds nothing.
  for (const Case& c : {Case{60, {2, 4, 6}}, Case{3, {2, 3, 3}}, Case{0, {0, 0, 0}}}) {
    Launcher& launcher = makeLauncher(c.stackSize, false);
    for (size_t expected : c.outAfterEachPress) {
      press("Fire1");
      frames(1);
      EXPECT_EQ(out("Shot"), expected) << "stack size " << c.stackSize;
      // 0.6 s, longer than the wait between shots, so an empty pool is the only reason for a press
      // to fire nothing. Three rounds take under 2 s, too short for a shot to come back.
      frames(30);
    }
    EXPECT_EQ(launcher.ProjectilesInPool(), static_cast<int>(c.stackSize - out("Shot")));
    // Clears the world, so that the next case counts only the shots of its own launcher.
    for (engine::Object* root : world.roots()) world.destroy(*root);
    frames(1);
  }
}

TEST_F(LauncherTest, WithoutExplosiveShotsFire2DoesNothing) {
  Launcher& launcher = makeLauncher(4, false);
  press("Fire2");
  frames(1);
  EXPECT_EQ(out("Blast"), 0u);
  EXPECT_EQ(out("Shot"), 0u);
  EXPECT_EQ(launcher.ExplosiveProjectilesInPool(), 0);
  // Looks at inactive components too, so a filled but unused pool would be noticed.
  EXPECT_EQ(all<projectile_Explosive>().size(), 0u) << "no explosive pool is made";
}

TEST_F(LauncherTest, AnExplosiveShotBlowsUpABreakablePieceAndIsBackAtOnce) {
  struct Case {
    const char* tag;
    bool explodes;
  };
  for (const Case& c : {Case{"Breakable", true}, Case{"Crate", false}}) {
    // Strong enough that the shot's own impact breaks nothing: only the explosion does.
    PropSetup setup;
    // The break strength is far beyond what a shot of mass 0.5 at 50 m/s can bring by its impact,
    // and level 0 stops the break at the first pieces.
    setup.controllerFields = {{"DL1BreakStrength", 1000000}, {"breakThoughLevel", 0}};
    engine::Object* prop = makeProp(setup, {3.0f, 1.0f, 0.0f});
    // The tag is the only difference between the two cases. The prop stands straight ahead of the
    // first muzzle, while the second shot passes 2 to the side.
    prop->child(0)->set_tag(c.tag);
    prop->child(0)->get_component<engine::RigidBody>()->use_gravity = false;
    Launcher& launcher = makeLauncher(4, true);
    frames(30);
    press("Fire2");
    frames(1);
    ASSERT_EQ(out("Blast"), 2u);
    // Ends as soon as a shot is back in its pool. The limit of 30 frames is for the crate, where
    // both stay out; the prop is only 3 away, which a shot covers in about 0.06 s.
    int frame = 0;
    while (out("Blast") == 2 && frame++ < 30) frames(1);
    const bool broken = !prop->child(0)->active_self();
    EXPECT_EQ(broken, c.explodes) << c.tag;
    EXPECT_EQ(out("Explosive") > 0, c.explodes) << c.tag;
    if (c.explodes) {
      // The one from the first muzzle hit and is back already; the other flew past.
      EXPECT_EQ(out("Blast"), 1u) << c.tag;
      // Four in the pool, less the two fired, plus the one that hit.
      EXPECT_EQ(launcher.ExplosiveProjectilesInPool(), 3) << c.tag;
    } else {
      EXPECT_EQ(out("Blast"), 2u) << "a shot that hits no breakable piece stays out";
    }
    for (engine::Object* root : world.roots()) world.destroy(*root);
    frames(1);
  }
}

}  // namespace
}  // namespace destruction::test
