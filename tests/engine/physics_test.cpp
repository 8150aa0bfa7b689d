// The physics layer over real Bullet: scenes built from objects and components, driven by the
// world's frame loop.

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/joystick_mover.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/raycast.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "tests/support/case_names.h"

namespace engine {
namespace {

// Writes every volume and contact event it hears, with the physics step it came in.
class Recorder : public Component {
 public:
  struct Event {
    std::string what;  // "enter", "stay", "exit"
    std::string other;
    int step;
  };
  std::vector<Event> events;
  std::vector<Contact> contacts;

  int count(const std::string& what) const {
    int n = 0;
    for (const auto& e : events) n += e.what == what ? 1 : 0;
    return n;
  }

 protected:
  void OnVolumeEntered(Collider& other) override { add("enter", other); }
  void OnVolumeStay(Collider& other) override { add("stay", other); }
  void OnVolumeExited(Collider& other) override { add("exit", other); }
  void OnContact(const Contact& c) override { contacts.push_back(c); }

 private:
  void add(const char* what, Collider& other) {
    const int step = static_cast<int>(std::lround(world().time().physics_time / 0.02));
    events.push_back({what, other.object().name(), step});
  }
};

class PhysicsTest : public ::testing::Test {
 protected:
  PhysicsTest() : world(registry) {
    register_physics_components(registry);
    Log::set_echo(false);
    Log::clear();
  }
  ~PhysicsTest() override { Log::set_echo(true); }

  // One physics step per frame.
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) world.step_frame(0.02);
  }

  Object& box(const char* name, const Vec3& position, const Vec3& size, bool body = false,
              bool trigger = false) {
    Object& o = world.create_object(name);
    o.set_position(position);
    auto* c = o.add_component<BoxCollider>();
    c->size = size;
    c->is_trigger = trigger;
    if (body) o.add_component<RigidBody>();
    return o;
  }
  Object& floor() { return box("Floor", Vec3(0, -0.5f, 0), Vec3(40, 1, 40)); }

  int physics_log_lines() const {
    int n = 0;
    for (const auto& l : Log::lines()) n += l.rfind("physics:", 0) == 0 ? 1 : 0;
    return n;
  }

  Registry registry;
  World world;
};

TEST_F(PhysicsTest, BoxDroppedOnFloorComesToRestOnIt) {
  floor();
  Object& crate = box("Crate", Vec3(0.3f, 3, -0.2f), Vec3(1), true);
  step(150);
  EXPECT_NEAR(crate.position().y, 0.5f, 0.03f);
  EXPECT_NEAR(crate.position().x, 0.3f, 0.01f);
  auto* body = crate.get_component<RigidBody>();
  EXPECT_LT(glm::length(body->velocity()), 0.05f);
  EXPECT_NEAR(std::abs(glm::dot(crate.rotation(), Quat(1, 0, 0, 0))), 1.0f, 1e-3f);
}

TEST_F(PhysicsTest, TriggerReportsEnterThenStayEveryStepThenExit) {
  Object& zone = box("Zone", Vec3(0), Vec3(2), false, true);
  auto* zone_events = zone.add_component<Recorder>();
  Object& mover = box("Mover", Vec3(-3, 0, 0), Vec3(0.5f), true);
  auto* mover_events = mover.add_component<Recorder>();
  auto* body = mover.get_component<RigidBody>();
  body->is_kinematic = true;
  step();
  for (int i = 1; i <= 60; ++i) {
    body->move_position(Vec3(-3.0f + 0.1f * i, 0, 0));
    step();
  }
  for (const Recorder* r : {zone_events, mover_events}) {
    ASSERT_FALSE(r->events.empty());
    EXPECT_EQ(r->count("enter"), 1);
    EXPECT_EQ(r->count("exit"), 1);
    EXPECT_EQ(r->events.front().what, "enter");
    EXPECT_EQ(r->events.back().what, "exit");
    // Stay on the step of the entry and on every step up to the exit, none missing.
    ASSERT_GE(r->events.size(), 3u);
    EXPECT_EQ(r->events[1].what, "stay");
    EXPECT_EQ(r->events[1].step, r->events[0].step);
    for (size_t i = 2; i + 1 < r->events.size(); ++i) {
      EXPECT_EQ(r->events[i].what, "stay");
      EXPECT_EQ(r->events[i].step, r->events[i - 1].step + 1);
    }
    EXPECT_EQ(r->events.back().step, r->events[r->events.size() - 2].step + 1);
  }
  EXPECT_EQ(zone_events->events.front().other, "Mover");
  EXPECT_EQ(mover_events->events.front().other, "Zone");
  // The mover's box (half size 0.25) overlaps the zone (half size 1) for x in (-1.25, 1.25).
  EXPECT_NEAR(zone_events->count("stay"), 25, 2);
}

enum class Ending { DestroyOther, DeactivateOther, DisableOtherCollider, TriggerBecomesSolid };

const char* name_of(Ending ending) {
  static const char* kNames[] = {"Destroy", "Deactivate", "Disable", "TriggerBecomesSolid"};
  return kNames[static_cast<int>(ending)];
}
void PrintTo(Ending ending, std::ostream* os) {
  *os << name_of(ending);
}
std::string ending_name(const ::testing::TestParamInfo<Ending>& info) {
  return name_of(info.param);
}

class TriggerEndingTest : public PhysicsTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(TriggerEndingTest, RemainingSideHearsOneExit) {
  floor();
  Object& zone = box("Zone", Vec3(0, 1, 0), Vec3(3), false, true);
  auto* zone_events = zone.add_component<Recorder>();
  Object& crate = box("Crate", Vec3(0, 1, 0), Vec3(1), true);
  auto* crate_events = crate.add_component<Recorder>();
  step(10);
  ASSERT_EQ(zone_events->count("enter"), 1);
  ASSERT_EQ(crate_events->count("enter"), 1);

  Recorder* remaining = zone_events;
  switch (GetParam()) {
    case Ending::DestroyOther:
      world.destroy(crate);
      break;
    case Ending::DeactivateOther:
      crate.set_active(false);
      break;
    case Ending::DisableOtherCollider:
      crate.get_component<BoxCollider>()->set_enabled(false);
      break;
    case Ending::TriggerBecomesSolid:
      zone.get_component<BoxCollider>()->is_trigger = false;
      remaining = crate_events;
      break;
  }
  const bool at_once =
      GetParam() == Ending::DeactivateOther || GetParam() == Ending::DisableOtherCollider;
  // Leaving the scene is heard at once, not a step later.
  if (at_once) {
    EXPECT_EQ(remaining->count("exit"), 1);
  }
  step(5);
  EXPECT_EQ(remaining->count("exit"), 1);
  EXPECT_EQ(remaining->events.back().what, "exit");
  EXPECT_EQ(remaining->count("enter"), 1);
}

INSTANTIATE_TEST_SUITE_P(Endings, TriggerEndingTest,
                         ::testing::Values(Ending::DestroyOther, Ending::DeactivateOther,
                                           Ending::DisableOtherCollider,
                                           Ending::TriggerBecomesSolid),
                         ending_name);

class ContactSpeedTest : public PhysicsTest, public ::testing::WithParamInterface<float> {};

TEST_P(ContactSpeedTest, ReportsTheSpeedBeforeTheImpact) {
  Object& ground = floor();
  auto* ground_events = ground.add_component<Recorder>();
  const float h = GetParam();
  Object& ball = world.create_object("Ball");
  ball.set_position(Vec3(0, h + 0.5f, 0));
  ball.add_component<SphereCollider>()->radius = 0.5f;
  auto* body = ball.add_component<RigidBody>();
  auto* ball_events = ball.add_component<Recorder>();
  step(100);
  ASSERT_GE(ball_events->contacts.size(), 1u);
  const Contact& hit = ball_events->contacts.front();
  const float expected = std::sqrt(2.0f * 9.81f * h);
  EXPECT_NEAR(glm::length(hit.relative_velocity), expected, 0.35f);
  EXPECT_GT(hit.relative_velocity.y, 0.0f);  // the floor comes up at the ball
  EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
  EXPECT_EQ(hit.other.get(), &ground);
  EXPECT_EQ(hit.other_body.get(), nullptr);
  EXPECT_NEAR(hit.point.y, 0.0f, 0.2f);

  ASSERT_GE(ground_events->contacts.size(), 1u);
  const Contact& seen = ground_events->contacts.front();
  EXPECT_EQ(seen.other.get(), &ball);
  EXPECT_EQ(seen.other_body.get(), body);
  EXPECT_EQ(seen.other_collider.get(), ball.get_component<Collider>());
  EXPECT_NEAR(glm::length(seen.relative_velocity), expected, 0.35f);
  EXPECT_LT(seen.relative_velocity.y, 0.0f);
  // Once per touch, not every step it rests there.
  EXPECT_LE(ball_events->contacts.size(), 3u);
}

// A shot at 40 m/s moves 0.8 m a step, four times the thickness of the plank in its way: swept,
// it hits the plank; not swept, it passes through it untouched.
TEST_F(PhysicsTest, AContinuousShotCannotPassThroughAThinBody) {
  for (bool continuous : {true, false}) {
    Object& plank = box("Plank", Vec3(0, 1, 3), Vec3(2, 2, 0.2f), true);
    plank.get_component<RigidBody>()->use_gravity = false;
    auto* plank_events = plank.add_component<Recorder>();
    Object& shot = world.create_object("Shot");
    shot.set_position(Vec3(0, 1, 0));
    shot.add_component<SphereCollider>()->radius = 0.07f;
    auto* body = shot.add_component<RigidBody>();
    body->use_gravity = false;
    body->continuous = continuous;
    step();
    body->set_velocity(Vec3(0, 0, 40));
    step(10);
    EXPECT_EQ(plank_events->contacts.empty(), !continuous) << "continuous " << continuous;
    // Struck, the plank takes some of the shot's momentum.
    EXPECT_EQ(plank.get_component<RigidBody>()->velocity().z > 1.0f, continuous)
        << "continuous " << continuous;
    world.destroy(plank);
    world.destroy(shot);
    step();
  }
}

// A body falling from height h hits at about sqrt(2 g h): the bounce the solver makes of it is
// not what is reported.
INSTANTIATE_TEST_SUITE_P(Heights, ContactSpeedTest, ::testing::Values(1.0f, 5.0f, 12.0f),
                         [](const ::testing::TestParamInfo<float>& info) {
                           return "From" + std::to_string(static_cast<int>(info.param)) + "m";
                         });

TEST_F(PhysicsTest, RayStopsAtFirstColliderAndIgnoresOneContainingItsOrigin) {
  Object& target = box("Target", Vec3(0, 0, 10), Vec3(1));
  Object& wall = box("Wall", Vec3(0, 0, 5), Vec3(4, 4, 0.2f));
  Object& shell = box("Shell", Vec3(0), Vec3(2));  // the ray starts inside it

  RaycastHit hit;
  ASSERT_TRUE(raycast(world, Vec3(0), Vec3(0, 0, 2), 100.0f, &hit));
  EXPECT_EQ(hit.object, &wall);
  EXPECT_NEAR(hit.distance, 4.9f, 1e-3f);
  EXPECT_NEAR(hit.point.z, 4.9f, 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
  EXPECT_EQ(hit.collider, wall.get_component<Collider>());

  EXPECT_FALSE(raycast(world, Vec3(0), Vec3(0, 0, 1), 4.0f, &hit)) << "beyond max_distance";

  wall.set_active(false);
  ASSERT_TRUE(raycast(world, Vec3(0), Vec3(0, 0, 1), std::numeric_limits<float>::infinity(), &hit));
  EXPECT_EQ(hit.object, &target);

  // Triggers are hit too; from outside, the shell is hit like anything else.
  box("Zone", Vec3(0, 0, 7), Vec3(1), false, true);
  ASSERT_TRUE(raycast(world, Vec3(0), Vec3(0, 0, 1), 100.0f, &hit));
  EXPECT_EQ(hit.object->name(), "Zone");
  ASSERT_TRUE(raycast(world, Vec3(0, 0, -5), Vec3(0, 0, 1), 100.0f, &hit));
  EXPECT_EQ(hit.object, &shell);
}

TEST_F(PhysicsTest, CharacterStandsOnFloorAndSlidesAlongWall) {
  floor();
  box("Wall", Vec3(2.5f, 1, 0), Vec3(1, 2, 20));  // its face is at x = 2
  Object& hero = world.create_object("Hero");
  hero.set_position(Vec3(0, 1.5f, 0));
  auto* cc = hero.add_component<CharacterController>();
  cc->height = 2.0f;
  cc->radius = 0.5f;
  step();
  EXPECT_FALSE(cc->is_grounded());
  for (int i = 0; i < 60; ++i) {
    cc->move(Vec3(0, -0.2f, 0));
    step();
  }
  EXPECT_TRUE(cc->is_grounded());
  EXPECT_NEAR(hero.position().y, 1.0f, 0.05f);  // the capsule's middle, one above the floor

  // Diagonally into the wall: blocked across it, still walking along it.
  for (int i = 0; i < 40; ++i) {
    const uint8_t flags = cc->move(Vec3(0.1f, -0.05f, 0.1f));
    if (i > 30) {
      EXPECT_TRUE(flags & kCollidedSides);
    }
    step();
  }
  EXPECT_NEAR(hero.position().x, 1.5f, 0.05f);
  EXPECT_NEAR(hero.position().z, 4.0f, 0.3f);
  EXPECT_NEAR(hero.position().y, 1.0f, 0.05f);
  EXPECT_TRUE(cc->is_grounded());
}

TEST_F(PhysicsTest, CharacterClimbsALowStepButNotAHighOne) {
  floor();
  box("Step", Vec3(0, 0.1f, 3), Vec3(4, 0.2f, 2));   // top at 0.2, below step_offset
  box("Ledge", Vec3(5, 0.5f, 3), Vec3(4, 1.0f, 2));  // top at 1.0
  Object& a = world.create_object("A");
  a.set_position(Vec3(0, 1, 0));
  Object& b = world.create_object("B");
  b.set_position(Vec3(5, 1, 0));
  auto* ca = a.add_component<CharacterController>();
  auto* cb = b.add_component<CharacterController>();
  for (int i = 0; i < 40; ++i) {
    ca->move(Vec3(0, -0.1f, 0.1f));
    cb->move(Vec3(0, -0.1f, 0.1f));
    step();
  }
  EXPECT_NEAR(a.position().y, 1.2f, 0.05f);
  EXPECT_GT(a.position().z, 3.0f);
  EXPECT_NEAR(b.position().y, 1.0f, 0.05f);
  EXPECT_NEAR(b.position().z, 1.5f, 0.05f);
}

// A character wades through loose bodies no heavier than its push_mass, which the simulation
// shoves out of its way; a heavier one, or any at all with push_mass 0, stops it like a wall.
TEST_F(PhysicsTest, ACharacterWadesThroughWhatIsLightEnoughAndStopsAtTheRest) {
  floor();
  struct Lane {
    const char* what;
    float mass;
    float push_mass;
    bool passes;
  };
  const Lane lanes[] = {{"a stone it may push", 0.5f, 2.0f, true},
                        {"a crate too heavy to push", 50.0f, 2.0f, false},
                        {"a stone, pushing nothing", 0.5f, 0.0f, false}};
  std::vector<Object*> heroes, stones;
  for (size_t i = 0; i < std::size(lanes); ++i) {
    const float x = 4.0f * static_cast<float>(i);
    Object& stone = box("Stone", Vec3(x, 0.25f, 2), Vec3(0.5f), true);  // too high to step on
    stone.get_component<RigidBody>()->mass = lanes[i].mass;
    Object& hero = world.create_object("Hero");
    hero.set_position(Vec3(x, 1, 0));
    hero.add_component<CharacterController>()->push_mass = lanes[i].push_mass;
    heroes.push_back(&hero);
    stones.push_back(&stone);
  }
  step(20);
  for (int i = 0; i < 80; ++i) {
    for (Object* hero : heroes)
      hero->get_component<CharacterController>()->move(Vec3(0, -0.05f, 0.05f));
    step();
  }
  for (size_t i = 0; i < std::size(lanes); ++i) {
    SCOPED_TRACE(lanes[i].what);
    const Vec3 moved = stones[i]->position() - Vec3(4.0f * static_cast<float>(i), 0.25f, 2);
    if (lanes[i].passes) {
      EXPECT_GT(heroes[i]->position().z, 3.5f);
      EXPECT_GT(glm::length(moved), 0.3f);  // shoved aside
    } else {
      EXPECT_NEAR(heroes[i]->position().z, 1.25f, 0.05f);  // the capsule's side at the face
      EXPECT_LT(glm::length(moved), 0.05f);
    }
    EXPECT_NEAR(heroes[i]->position().y, 1.0f, 0.05f);
  }
}

// A character whose object also carries a kinematic body (the solid box rays hit, the trigger
// it sees with) walks as freely as a bare one: its own body is not in its way, walls are.
TEST_F(PhysicsTest, ACharactersOwnBodyIsNotInItsWay) {
  floor();
  box("Wall", Vec3(2.5f, 1, 0), Vec3(1, 2, 20));  // its face is at x = 2
  Object& walker = world.create_object("Walker");
  walker.set_position(Vec3(0, 0, 0));
  auto* body = walker.add_component<RigidBody>();
  body->is_kinematic = true;
  body->use_gravity = false;
  auto* box_collider = walker.add_component<BoxCollider>();
  box_collider->size = Vec3(0.6f, 1.8f, 0.6f);
  box_collider->center = Vec3(0, 0.9f, 0);
  auto* sight = walker.add_component<SphereCollider>();
  sight->is_trigger = true;
  sight->radius = 2.0f;
  auto* cc = walker.add_component<CharacterController>();
  cc->center = Vec3(0, 1.0f, 0);
  auto* heard = walker.add_component<Recorder>();
  step(2);
  for (int i = 0; i < 10; ++i) {
    cc->move(Vec3(0.1f, -0.01f, 0));
    step();
  }
  EXPECT_NEAR(walker.position().x, 1.0f, 0.02f);
  EXPECT_NEAR(walker.position().y, 0.0f, 0.03f);
  for (int i = 0; i < 20; ++i) {
    cc->move(Vec3(0.1f, -0.01f, 0));
    step();
  }
  // A sweep that starts inside its own box must still meet the wall beyond it.
  EXPECT_NEAR(walker.position().x, 1.5f, 0.05f);  // the capsule's side against the wall
  // Its own trigger does not see it either (the floor and the wall it does).
  int own = 0;
  for (const Recorder::Event& e : heard->events) own += e.other == "Walker" ? 1 : 0;
  EXPECT_EQ(own, 0);
  EXPECT_GT(heard->count("stay"), 0);
}

TEST_F(PhysicsTest, JoystickWalksAwayFromTheCameraAndFacesTheWay) {
  floor();
  Object& camera = world.create_object("Camera");
  camera.add_component<Camera>();
  camera.set_euler_angles(Vec3(20, 90, 0));  // looks down toward +x
  Object& hero = world.create_object("Hero");
  hero.set_position(Vec3(0, 1, 0));
  hero.add_component<CharacterController>();
  hero.add_component<JoystickMover>();
  world.input().set_axis("Vertical", 1.0f);
  world.input().set_axis_speed("Vertical", 2.0f);
  step(50);  // one second
  EXPECT_NEAR(hero.position().x, 2.0f, 0.1f);
  EXPECT_NEAR(hero.position().z, 0.0f, 0.01f);
  EXPECT_NEAR(hero.position().y, 1.0f, 0.05f);
  EXPECT_NEAR(glm::dot(hero.forward(), Vec3(1, 0, 0)), 1.0f, 1e-3f);
}

TEST_F(PhysicsTest, DeactivatedBodyStopsCollidingAndReturnsWhereItWasMoved) {
  floor();
  Object& crate = box("Crate", Vec3(0, 0.5f, 0), Vec3(1), true);
  step(10);
  crate.set_active(false);
  RaycastHit hit;
  ASSERT_TRUE(raycast(world, Vec3(0, 5, 0), Vec3(0, -1, 0), 10.0f, &hit));
  EXPECT_EQ(hit.object->name(), "Floor");
  Object& other = box("Other", Vec3(0, 3, 0), Vec3(1), true);
  step(100);
  EXPECT_NEAR(other.position().y, 0.5f, 0.03f) << "fell through where the crate was";

  crate.set_position(Vec3(5, 3, 0));
  crate.set_active(true);
  step();
  EXPECT_NEAR(crate.position().x, 5.0f, 1e-3f);
  EXPECT_NEAR(crate.position().y, 3.0f, 0.05f);
  step(100);
  EXPECT_NEAR(crate.position().y, 0.5f, 0.03f);
}

// A body taken out and brought back on the very spot it left, again and again, as pooled
// pieces are: each time back it stands on what it stood on, is inside the volume it was in, and
// blocks rays (cast from inside the volume, which is not hit then); while out, none of that. The
// same for a sleeping and an awake body.
TEST_F(PhysicsTest, BodyBroughtBackWhereItLeftCollidesAndOverlapsAsBefore) {
  for (const bool settle : {true, false}) {
    SCOPED_TRACE(settle ? "asleep when taken out" : "awake when taken out");
    World w(registry);
    Object& ground = w.create_object("Floor");
    ground.set_position(Vec3(0, -0.5f, 0));
    ground.add_component<BoxCollider>()->size = Vec3(40, 1, 40);
    Object& zone = w.create_object("Zone");
    zone.set_position(Vec3(0, 0.5f, 0));
    auto* zone_collider = zone.add_component<BoxCollider>();
    zone_collider->size = Vec3(3);
    zone_collider->is_trigger = true;
    auto* zone_events = zone.add_component<Recorder>();
    Object& crate = w.create_object("Crate");
    crate.set_position(Vec3(0, 0.5f, 0));
    crate.add_component<BoxCollider>()->size = Vec3(1);
    crate.add_component<RigidBody>();
    for (int i = 0; i < (settle ? 200 : 3); ++i) w.step_frame(0.02);
    ASSERT_EQ(zone_events->count("enter"), 1);
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      const Vec3 left_at = crate.position();
      crate.set_active(false);
      EXPECT_EQ(zone_events->count("exit"), round + 1);
      RaycastHit hit;
      ASSERT_TRUE(raycast(w, Vec3(0, 1.8f, 0), Vec3(0, -1, 0), 10.0f, &hit));
      EXPECT_EQ(hit.object->name(), "Floor");
      EXPECT_EQ(PhysicsWorld::of(w).body_count(), 0u);
      // Out for no step at all (the ray cast took it out), for one step, and for two.
      for (int i = 0; i < round; ++i) w.step_frame(0.02);
      EXPECT_EQ(crate.position(), left_at) << "moved while out of the scene";
      crate.set_active(true);
      for (int i = 0; i < 60; ++i) w.step_frame(0.02);
      EXPECT_NEAR(crate.position().y, 0.5f, 0.03f) << "sank into the floor";
      EXPECT_EQ(zone_events->count("enter"), round + 2);
      ASSERT_TRUE(raycast(w, Vec3(0, 1.8f, 0), Vec3(0, -1, 0), 10.0f, &hit));
      EXPECT_EQ(hit.object->name(), "Crate");
    }
  }
}

enum class BadInput {
  Velocity,
  AngularVelocity,
  Position,
  Rotation,
  MovePosition,
  MassField,
  MassSetter,
  DragField,
  SizeField,
  CenterField,
  ObjectPlacement,
  ObjectRotation,
  SleepTimeField,
  RollingFrictionField,
};

const char* name_of(BadInput input) {
  static const char* kNames[] = {"Velocity",       "AngularVelocity",     "Position",
                                 "Rotation",       "MovePosition",        "MassField",
                                 "MassSetter",     "DragField",           "SizeField",
                                 "CenterField",    "ObjectPlacement",     "ObjectRotation",
                                 "SleepTimeField", "RollingFrictionField"};
  return kNames[static_cast<int>(input)];
}
void PrintTo(BadInput input, std::ostream* os) {
  *os << name_of(input);
}
std::string bad_input_name(const ::testing::TestParamInfo<BadInput>& info) {
  return name_of(info.param);
}

// Every transform and velocity Bullet holds is finite.
bool bullet_is_finite(PhysicsWorld& physics) {
  const btCollisionObjectArray& objects = physics.bullet().getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i) {
    const btTransform& t = objects[i]->getWorldTransform();
    const btVector3 row0 = t.getBasis()[0];
    const btVector3 row1 = t.getBasis()[1];
    const btVector3 row2 = t.getBasis()[2];
    btVector3 lo, hi;
    objects[i]->getCollisionShape()->getAabb(t, lo, hi);
    for (const btVector3& v : {t.getOrigin(), row0, row1, row2, lo, hi}) {
      if (!std::isfinite(v.x()) || !std::isfinite(v.y()) || !std::isfinite(v.z())) return false;
    }
    if (const btRigidBody* body = btRigidBody::upcast(objects[i])) {
      for (const btVector3& v : {body->getLinearVelocity(), body->getAngularVelocity()}) {
        if (!std::isfinite(v.x()) || !std::isfinite(v.y()) || !std::isfinite(v.z())) return false;
      }
      if (!std::isfinite(body->getInvMass())) return false;
    }
  }
  return true;
}

class NonFiniteTest : public PhysicsTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(NonFiniteTest, IsRefusedWithOneLineNamingTheObject) {
  floor();
  Object& crate = box("Crate", Vec3(0, 2, 0), Vec3(1), true);
  auto* body = crate.get_component<RigidBody>();
  step(5);
  Log::clear();
  const float nan = std::nanf("");
  switch (GetParam()) {
    case BadInput::Velocity:
      body->set_velocity(Vec3(nan, 0, 0));
      break;
    case BadInput::AngularVelocity:
      body->set_angular_velocity(Vec3(0, 0, std::numeric_limits<float>::infinity()));
      break;
    case BadInput::Position:
      body->set_position(Vec3(0, std::numeric_limits<float>::infinity(), 0));
      break;
    case BadInput::Rotation:
      body->set_rotation(Quat(nan, 0, 0, 0));
      break;
    case BadInput::MovePosition:
      body->move_position(Vec3(0, nan, 0));
      break;
    case BadInput::MassField:
      body->mass = nan;
      break;
    case BadInput::MassSetter:
      body->set_mass(nan);
      break;
    case BadInput::DragField:
      body->drag = std::numeric_limits<float>::infinity();
      break;
    case BadInput::SizeField:
      crate.get_component<BoxCollider>()->size = Vec3(1, nan, 1);
      break;
    case BadInput::CenterField:
      crate.get_component<BoxCollider>()->center = Vec3(nan, 0, 0);
      break;
    case BadInput::ObjectPlacement:
      crate.set_position(Vec3(nan, 0, 0));
      break;
    case BadInput::ObjectRotation:
      crate.set_rotation(Quat(1, nan, 0, 0));
      break;
    case BadInput::SleepTimeField:
      body->sleep_time = nan;
      break;
    case BadInput::RollingFrictionField:
      body->rolling_friction = std::numeric_limits<float>::infinity();
      break;
  }
  step(100);
  EXPECT_EQ(physics_log_lines(), 1) << (Log::lines().empty() ? "" : Log::lines().back());
  EXPECT_TRUE(Log::contains("'Crate'"));
  EXPECT_TRUE(bullet_is_finite(PhysicsWorld::of(world)));
  // The simulation went on with the last good values.
  const Vec3 p = crate.position();
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  EXPECT_NEAR(p.y, 0.5f, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, NonFiniteTest,
    ::testing::Values(BadInput::Velocity, BadInput::AngularVelocity, BadInput::Position,
                      BadInput::Rotation, BadInput::MovePosition, BadInput::MassField,
                      BadInput::MassSetter, BadInput::DragField, BadInput::SizeField,
                      BadInput::CenterField, BadInput::ObjectPlacement, BadInput::ObjectRotation,
                      BadInput::SleepTimeField, BadInput::RollingFrictionField),
    bad_input_name);

// A body at rest sleeps once it has been slow for its own sleep_time, with Bullet's two
// seconds by default; a raw Bullet world in the same process keeps Bullet's own time.
TEST_F(PhysicsTest, ABodySleepsAfterItsOwnSleepTime) {
  floor();
  struct Case {
    const char* what;
    float sleep_time;
  };
  const Case cases[] = {{"Bullet's time", 2.0f}, {"a third of a second", 0.3f}, {"at once", 0.0f}};
  std::vector<RigidBody*> bodies;
  for (size_t i = 0; i < std::size(cases); ++i) {
    Object& crate = box("Crate", Vec3(3.0f * static_cast<float>(i), 0.5f, 0), Vec3(1), true);
    bodies.push_back(crate.get_component<RigidBody>());
    bodies.back()->sleep_time = cases[i].sleep_time;
  }
  std::vector<double> slept(std::size(cases), -1.0);
  for (int frame = 1; frame <= 200; ++frame) {
    step();
    for (size_t i = 0; i < std::size(cases); ++i) {
      if (slept[i] < 0.0 && bodies[i]->is_sleeping()) slept[i] = frame * 0.02;
    }
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    ASSERT_GE(slept[i], 0.0) << "never slept";
    // Bullet's islands take a step or two after the body is ready.
    EXPECT_GT(slept[i], cases[i].sleep_time);
    EXPECT_LT(slept[i], cases[i].sleep_time + 0.1);
  }
}

// A body under gravity that touches nothing is in flight and never sleeps, however short its
// sleeping time: not when let go at rest in the air, nor at the top of a throw, nor inside a
// trigger volume, which it does not stand on. It sleeps once it lies on the floor. A body that
// gravity does not pull may sleep where it floats.
TEST_F(PhysicsTest, ABodyInFlightNeverSleepsWhateverItsSleepTime) {
  floor();
  box("Sensor", Vec3(6, 1.5f, 0), Vec3(2, 1, 2), false, true);
  struct Case {
    const char* what;
    Vec3 start;
    Vec3 throw_velocity;
    bool gravity;
  };
  const Case cases[] = {
      {"let go at rest in the air", Vec3(0, 3, 0), Vec3(0), true},
      {"thrown up from the floor", Vec3(3, 0.25f, 0), Vec3(0, 4, 0), true},
      {"let go inside a trigger", Vec3(6, 1.5f, 0), Vec3(0), true},
      {"floating without gravity", Vec3(9, 3, 0), Vec3(0), false},
  };
  std::vector<RigidBody*> bodies;
  for (const Case& c : cases) {
    RigidBody* body = box(c.what, c.start, Vec3(0.5f), true).get_component<RigidBody>();
    body->sleep_time = 0.02f;  // a single step of slow time
    body->use_gravity = c.gravity;
    bodies.push_back(body);
  }
  step();
  for (size_t i = 0; i < std::size(cases); ++i) bodies[i]->set_velocity(cases[i].throw_velocity);
  std::vector<float> highest_asleep(std::size(cases), -1.0f);
  for (int frame = 0; frame < 150; ++frame) {
    step();
    for (size_t i = 0; i < std::size(cases); ++i) {
      if (bodies[i]->is_sleeping()) {
        highest_asleep[i] = std::max(highest_asleep[i], bodies[i]->object().position().y);
      }
    }
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_TRUE(bodies[i]->is_sleeping());
    if (cases[i].gravity) {
      EXPECT_NEAR(highest_asleep[i], 0.25f, 0.02f) << "slept above the floor";
    } else {
      EXPECT_NEAR(highest_asleep[i], 3.0f, 1e-3f);
    }
  }
}

// A calm body that is found in flight starts moving, and moving it keeps awake what its bounds
// reach, as Bullet's islands do: so a calm neighbour does not fall asleep in the step the other
// starts to fall, even when no body in the world was moving before it.
TEST_F(PhysicsTest, ACalmBodyThatStartsToFallKeepsItsNeighbourAwake) {
  floor();
  // On the floor, and above it beside a gap its bounds bridge but no contact does.
  Object& resting = box("Resting", Vec3(0, 0.5f, 0), Vec3(1), true);
  Object& falling = box("Falling", Vec3(0, 1.535f, 0), Vec3(1), true);
  step();
  PhysicsWorld& physics = PhysicsWorld::of(world);
  btCollisionObjectArray& objects = physics.bullet().getCollisionObjectArray();
  btRigidBody* below = nullptr;
  btRigidBody* above = nullptr;
  for (int i = 0; i < objects.size(); ++i) {
    btRigidBody* b = btRigidBody::upcast(objects[i]);
    if (!b || b->isStaticObject()) continue;
    (b->getWorldTransform().getOrigin().y() < 1.0f ? below : above) = b;
  }
  ASSERT_TRUE(below && above);
  // Both calm long enough to sleep, waiting only for their islands: nothing moves.
  for (btRigidBody* b : {below, above}) {
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    b->setActivationState(WANTS_DEACTIVATION);
    b->setDeactivationTime(10.0f);
  }
  step();
  EXPECT_FALSE(resting.get_component<RigidBody>()->is_sleeping())
      << "asleep while the body above it starts to fall";
  step(50);
  EXPECT_NEAR(falling.position().y, 1.5f, 0.02f);
}

// A ball set rolling on the floor rolls on with no rolling friction (the angular drag aside)
// and is stopped by it.
TEST_F(PhysicsTest, RollingFrictionBringsARollingBallToRest) {
  floor();
  std::vector<RigidBody*> balls;
  for (float friction : {0.0f, 0.1f}) {
    Object& ball = world.create_object("Ball");
    ball.set_position(Vec3(0, 0.5f, balls.size() * 3.0f));
    ball.add_component<SphereCollider>()->radius = 0.5f;
    auto* body = ball.add_component<RigidBody>();
    body->angular_drag = 0.0f;
    body->rolling_friction = friction;
    balls.push_back(body);
  }
  step(5);
  for (RigidBody* body : balls) {
    body->set_velocity(Vec3(2, 0, 0));
    body->set_angular_velocity(Vec3(0, 0, -4));  // rolling, not sliding
  }
  step(200);
  EXPECT_GT(balls[0]->velocity().x, 1.5f);
  EXPECT_GT(balls[0]->object().position().x, 3.0f);
  EXPECT_LT(glm::length(balls[1]->velocity()), 0.05f);
}

// Calm bodies share an island, and so their sleep, only where they touch: a box at rest sleeps
// though the box a few millimetres from it carries one that is kept awake (with Bullet's own
// islands the three would be one, awake). A box asleep on one that drops away from under it
// still wakes and falls.
TEST_F(PhysicsTest, CalmBodiesSleepApartFromAnAwakeHeapTheyDoNotTouch) {
  floor();
  Object& calm = box("Calm", Vec3(0, 0.5f, 0), Vec3(1), true);
  Object& near = box("Near", Vec3(1.005f, 0.5f, 0), Vec3(1), true);           // 5 mm apart
  Object& restless = box("Restless", Vec3(1.3f, 1.2f, 0), Vec3(0.4f), true);  // on Near
  for (Object* o : {&calm, &near, &restless}) o->get_component<RigidBody>()->sleep_time = 0.3f;
  step();
  const btBroadphasePairArray& pairs = PhysicsWorld::of(world)
                                           .bullet()
                                           .getBroadphase()
                                           ->getOverlappingPairCache()
                                           ->getOverlappingPairArray();
  auto object_of = [](const btBroadphaseProxy* p) {
    const auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
    const auto* a = static_cast<const PhysicsWorld::Actor*>(o->getUserPointer());
    return a && a->kind == PhysicsWorld::Actor::Kind::Body
               ? static_cast<const PhysicsWorld::BodyState*>(a)->object
               : nullptr;
  };
  bool overlap = false;
  for (int i = 0; i < pairs.size(); ++i) {
    const Object* a = object_of(pairs[i].m_pProxy0);
    const Object* b = object_of(pairs[i].m_pProxy1);
    overlap = overlap || (a == &calm && b == &near) || (a == &near && b == &calm);
  }
  ASSERT_TRUE(overlap) << "Calm's and Near's bounds must overlap for this to show anything";
  for (int i = 0; i < 100; ++i) {
    restless.get_component<RigidBody>()->wake_up();
    step();
  }
  EXPECT_TRUE(calm.get_component<RigidBody>()->is_sleeping());
  EXPECT_FALSE(near.get_component<RigidBody>()->is_sleeping());
  EXPECT_NEAR(calm.position().x, 0.0f, 1e-3f);
}

TEST_F(PhysicsTest, ABodyAsleepOnOneThatDropsAwayWakesAndFalls) {
  floor();
  Object& ledge = box("Ledge", Vec3(0, 1.5f, 0), Vec3(2, 1, 2));  // static, top at 2
  Object& support = box("Support", Vec3(0, 2.25f, 0), Vec3(1, 0.5f, 1), true);
  Object& plank = box("Plank", Vec3(0, 2.6f, 0), Vec3(0.8f, 0.2f, 0.8f), true);
  for (Object* o : {&support, &plank}) o->get_component<RigidBody>()->sleep_time = 0.3f;
  step(60);
  ASSERT_TRUE(plank.get_component<RigidBody>()->is_sleeping());
  ASSERT_TRUE(support.get_component<RigidBody>()->is_sleeping());
  ledge.set_active(false);
  step(50);
  EXPECT_NEAR(support.position().y, 0.25f, 0.05f);
  EXPECT_NEAR(plank.position().y, 0.6f, 0.05f);
}

TEST_F(PhysicsTest, SizeChangeTakesEffectAtTheNextStep) {
  Object& pillar = box("Pillar", Vec3(0), Vec3(1));
  auto* collider = pillar.get_component<BoxCollider>();
  RaycastHit hit;
  ASSERT_TRUE(raycast(world, Vec3(0, 10, 0), Vec3(0, -1, 0), 20.0f, &hit));
  EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
  collider->size = Vec3(1, 3, 1);
  ASSERT_TRUE(raycast(world, Vec3(0, 10, 0), Vec3(0, -1, 0), 20.0f, &hit));
  EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f) << "not before the step";
  step();
  ASSERT_TRUE(raycast(world, Vec3(0, 10, 0), Vec3(0, -1, 0), 20.0f, &hit));
  EXPECT_NEAR(hit.point.y, 1.5f, 1e-3f);

  // A ball resting on a body whose sphere grows is lifted by it.
  floor();
  Object& ball = world.create_object("Ball");
  ball.set_position(Vec3(5, 0.5f, 0));
  auto* sphere = ball.add_component<SphereCollider>();
  ball.add_component<RigidBody>();
  step(20);
  EXPECT_NEAR(ball.position().y, 0.5f, 0.03f);
  sphere->radius = 1.0f;
  step(50);
  EXPECT_NEAR(ball.position().y, 1.0f, 0.03f);
}

TEST_F(PhysicsTest, ChildColliderOfDynamicParentIsPartOfItAndFollows) {
  floor();
  Object& parent = world.create_object("Parent");
  parent.set_position(Vec3(0, 5, 0));
  auto* body = parent.add_component<RigidBody>();
  Object& child = world.create_object("Foot", &parent);
  child.set_local_position(Vec3(0, -1, 0));
  child.add_component<BoxCollider>();
  step(150);
  EXPECT_NEAR(child.position().y, 0.5f, 0.03f);
  EXPECT_NEAR(parent.position().y, 1.5f, 0.03f);
  RaycastHit hit;
  ASSERT_TRUE(raycast(world, Vec3(0, 10, 0), Vec3(0, -1, 0), 20.0f, &hit));
  EXPECT_EQ(hit.object, &child);
  EXPECT_EQ(hit.rigid_body, body);
  EXPECT_EQ(child.get_component<Collider>()->attached_rigid_body(), body);

  // Moving the child by code moves that part of the body.
  child.set_local_position(Vec3(3, -1, 0));
  step();
  ASSERT_TRUE(raycast(world, Vec3(3, 10, 0), Vec3(0, -1, 0), 20.0f, &hit));
  EXPECT_EQ(hit.object, &child);
}

TEST_F(PhysicsTest, ABodyEnabledOverCollidersThatStoodAloneTakesInItsActiveOnes) {
  floor();
  Object& parent = world.create_object("Parent");
  parent.set_position(Vec3(0, 5, 0));
  auto* body = parent.add_component<RigidBody>();
  body->set_enabled(false);
  Object& leg = world.create_object("Leg", &parent);
  Object& foot = world.create_object("Foot", &leg);
  foot.set_local_position(Vec3(0, -1, 0));
  foot.add_component<BoxCollider>();
  Object& spare = world.create_object("Spare", &parent);
  spare.set_local_position(Vec3(3, 0, 0));
  spare.add_component<BoxCollider>();
  spare.set_active(false);
  step();
  // Without an enabled body above it the foot stands where it is, as a static collider.
  EXPECT_EQ(foot.get_component<Collider>()->attached_rigid_body(), nullptr);

  // Part of the body at once, before the body has moved and taken it along.
  body->set_enabled(true);
  EXPECT_EQ(foot.get_component<Collider>()->attached_rigid_body(), body);
  step(150);
  EXPECT_NEAR(foot.position().y, 0.5f, 0.03f);
  // A collider switched off below the body joins it only when it comes back.
  spare.set_active(true);
  step();
  EXPECT_EQ(spare.get_component<Collider>()->attached_rigid_body(), body);
}

TEST_F(PhysicsTest, StaticColliderMovedByCodeMovesAndWakesWhatRestsOnIt) {
  Object& platform = box("Platform", Vec3(0, -0.5f, 0), Vec3(4, 1, 4));
  Object& crate = box("Crate", Vec3(0, 0.5f, 0), Vec3(1), true);
  step(150);
  ASSERT_TRUE(crate.get_component<RigidBody>()->is_sleeping());
  platform.set_position(Vec3(0, -3.5f, 0));
  step(100);
  EXPECT_NEAR(crate.position().y, -2.5f, 0.05f);
}

// A unit cube as a triangle mesh, as content would give it.
Mesh cube_mesh() {
  Mesh m;
  m.name = "cube";
  for (int i = 0; i < 8; ++i) {
    m.vertices.emplace_back(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
  }
  m.indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
               2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
  return m;
}

TEST_F(PhysicsTest, MeshColliderIsTrianglesWhenStaticAndItsHullOnABody) {
  const Mesh& cube = world.assets().add_mesh(cube_mesh());
  Object& ground = world.create_object("Ground");
  ground.set_position(Vec3(0, -0.5f, 0));
  ground.set_local_scale(Vec3(20, 1, 20));
  ground.add_component<MeshCollider>()->mesh = &cube;
  Object& crate = world.create_object("Crate");
  crate.set_position(Vec3(0, 3, 0));
  crate.add_component<MeshCollider>()->mesh = &cube;
  crate.add_component<RigidBody>();
  step(150);
  EXPECT_NEAR(crate.position().y, 0.5f, 0.05f);

  // A broken mesh is named once and builds nothing.
  Mesh broken = cube_mesh();
  broken.name = "broken";
  broken.indices.back() = 99;
  const Mesh& bad = world.assets().add_mesh(broken);
  Object& junk = world.create_object("Junk");
  junk.add_component<MeshCollider>()->mesh = &bad;
  step(3);
  EXPECT_EQ(physics_log_lines(), 1);
  EXPECT_TRUE(Log::contains("'Junk'"));
  EXPECT_TRUE(Log::contains("broken"));
}

// Pieces cut to fit each other collide as they look: two mesh cubes side by side rest on the
// floor at their own height and do not push each other apart, as hulls grown by Bullet's
// margin would.
TEST_F(PhysicsTest, BodiesOfMeshesThatTouchFaceToFaceStayPut) {
  floor();
  const Mesh& cube = world.assets().add_mesh(cube_mesh());
  Object* halves[2];
  for (int i = 0; i < 2; ++i) {
    Object& o = world.create_object(i == 0 ? "Left" : "Right");
    o.set_position(Vec3(i == 0 ? -0.5f : 0.5f, 0.5f, 0));
    o.add_component<MeshCollider>()->mesh = &cube;
    o.add_component<RigidBody>();
    halves[i] = &o;
  }
  step(100);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(halves[i]->position().x, i == 0 ? -0.5f : 0.5f, 2e-3f) << halves[i]->name();
    EXPECT_NEAR(halves[i]->position().y, 0.5f, 2e-3f) << halves[i]->name();
  }
}

TEST_F(PhysicsTest, SeveralCollidersOfOneBodyMakeOneShape) {
  floor();
  Object& bench = world.create_object("Bench");
  bench.set_position(Vec3(0, 3, 0));
  auto* left = bench.add_component<BoxCollider>();
  left->center = Vec3(-1, 0, 0);
  auto* right = bench.add_component<BoxCollider>();
  right->center = Vec3(1, 0, 0);
  bench.add_component<RigidBody>();
  step(150);
  // It rests on both feet, level, where a single one would have tipped it over.
  EXPECT_NEAR(bench.position().y, 0.5f, 0.03f);
  EXPECT_NEAR(std::abs(glm::dot(bench.rotation(), Quat(1, 0, 0, 0))), 1.0f, 1e-3f);
  EXPECT_EQ(PhysicsWorld::of(world).body_count(), 1u);
}

// Which pairs report volume events: at least one side a trigger, at least one side moving.
struct PairCase {
  const char* name;
  bool trigger_rides_kinematic;
  enum Other { StaticBox, KinematicBox, Character } other;
  bool reports;
};
void PrintTo(const PairCase& c, std::ostream* os) {
  *os << c.name;
}

class VolumePairTest : public PhysicsTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(VolumePairTest, ReportsOnlyWhenSomethingCanMove) {
  const PairCase& c = GetParam();
  Object& zone = box("Zone", Vec3(0, 1, 0), Vec3(2), false, true);
  if (c.trigger_rides_kinematic) zone.add_component<RigidBody>()->is_kinematic = true;
  auto* events = zone.add_component<Recorder>();
  Object& other = world.create_object("Other");
  other.set_position(Vec3(0, 1.2f, 0));
  if (c.other == PairCase::Character) {
    other.add_component<CharacterController>();
  } else {
    other.add_component<BoxCollider>();
    if (c.other == PairCase::KinematicBox) other.add_component<RigidBody>()->is_kinematic = true;
  }
  step(3);
  EXPECT_EQ(events->count("enter"), c.reports ? 1 : 0);
  EXPECT_EQ(events->count("stay"), c.reports ? 3 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, VolumePairTest,
    ::testing::Values(PairCase{"StaticTriggerStaticBox", false, PairCase::StaticBox, false},
                      PairCase{"StaticTriggerKinematicBox", false, PairCase::KinematicBox, true},
                      PairCase{"MovingTriggerStaticBox", true, PairCase::StaticBox, true},
                      PairCase{"StaticTriggerCharacter", false, PairCase::Character, true}),
    test_support::NameField());

TEST_F(PhysicsTest, DynamicBodyUnderAPlainParentSimulatesInWorldSpace) {
  floor();
  Object& shelf = world.create_object("Shelf");
  shelf.set_position(Vec3(0, 4, 0));
  shelf.set_euler_angles(Vec3(0, 30, 0));
  Object& crate = box("Crate", Vec3(0), Vec3(1), true);
  crate.set_parent(&shelf, false);
  crate.set_local_position(Vec3(1, 0, 0));
  const Vec3 start = crate.position();
  step(150);
  // It fell in the world, straight down; the shelf stayed; the placement follows the body.
  EXPECT_NEAR(crate.position().y, 0.5f, 0.03f);
  EXPECT_NEAR(crate.position().x, start.x, 0.01f);
  EXPECT_NEAR(crate.position().z, start.z, 0.01f);
  EXPECT_NEAR(shelf.position().y, 4.0f, 1e-5f);
  EXPECT_EQ(crate.parent(), &shelf);

  // Moving the parent by code carries the child with it, and it falls from there.
  shelf.set_position(Vec3(6, 7, 0));
  step();
  EXPECT_NEAR(crate.position().x, start.x + 6.0f, 0.01f);
  EXPECT_GT(crate.position().y, 3.0f);
  step(150);
  EXPECT_NEAR(crate.position().y, 0.5f, 0.03f);
  EXPECT_NEAR(crate.position().x, start.x + 6.0f, 0.01f);
}

TEST_F(PhysicsTest, DynamicBodyUnderAMovingBodyIsNotCarriedOffByIt) {
  floor();
  Object& cart = box("Cart", Vec3(0, 0.5f, 0), Vec3(1), true);
  Object& load = box("Load", Vec3(4, 0.5f, 0), Vec3(1), true);
  load.set_parent(&cart, true);
  step(60);
  const Vec3 rest = load.position();
  ASSERT_NEAR(rest.x, 4.0f, 0.01f);
  auto* cart_body = cart.get_component<RigidBody>();
  cart_body->set_velocity(Vec3(3, 0, 0));
  cart_body->set_angular_velocity(Vec3(0, 2, 0));
  step(20);
  EXPECT_GT(cart.position().x, 0.3f);
  // The load lies where it lay, in the world, though the cart under which it hangs moved.
  EXPECT_NEAR(load.position().x, rest.x, 0.01f);
  EXPECT_NEAR(load.position().z, rest.z, 0.01f);
  EXPECT_NEAR(load.position().y, rest.y, 0.01f);
  RaycastHit hit;
  ASSERT_TRUE(raycast(world, Vec3(4, 5, 0), Vec3(0, -1, 0), 10.0f, &hit));
  EXPECT_EQ(hit.object, &load);
}

TEST_F(PhysicsTest, DeactivatingAParentTakesItsBodiesOutAndReactivatingPutsThemWhereTheyAre) {
  floor();
  Object& group = world.create_object("Group");
  Object& piece = box("Piece", Vec3(0, 0.5f, 0), Vec3(1), true);
  piece.set_parent(&group, true);
  step(20);
  PhysicsWorld& physics = PhysicsWorld::of(world);
  ASSERT_EQ(physics.body_count(), 1u);
  group.set_active(false);
  EXPECT_EQ(physics.body_count(), 0u);
  RaycastHit hit;
  ASSERT_TRUE(raycast(world, Vec3(0, 5, 0), Vec3(0, -1, 0), 10.0f, &hit));
  EXPECT_EQ(hit.object->name(), "Floor");
  group.set_position(Vec3(3, 2, 0));
  group.set_active(true);
  EXPECT_EQ(physics.body_count(), 1u);
  ASSERT_TRUE(raycast(world, Vec3(3, 5, 0), Vec3(0, -1, 0), 10.0f, &hit));
  EXPECT_EQ(hit.object, &piece);
  EXPECT_NEAR(hit.point.y, 3.0f, 1e-3f);
  step(100);
  EXPECT_NEAR(piece.position().y, 0.5f, 0.03f);
  EXPECT_NEAR(piece.position().x, 3.0f, 0.01f);
}

// A row of boxes asleep side by side; one is taken out. Rows long enough that most of the
// world is asleep are looked after differently from short ones, so both lengths are tried.
class WakeNearTest : public PhysicsTest, public ::testing::WithParamInterface<int> {};

TEST_P(WakeNearTest, TakingABodyOutWakesItsNeighboursAtOnceAndNoOneElse) {
  floor();
  // Rows of up to 20 boxes a hand's width apart, as many rows as it takes.
  const int count = GetParam();
  const int columns = std::min(count, 20);
  const int rows = count / columns;
  std::vector<Object*> row;
  for (int i = 0; i < count; ++i) {
    const std::string name = "Box" + std::to_string(i);
    const Vec3 at(1.02f * static_cast<float>(i % columns - columns / 2), 0.5f,
                  1.02f * static_cast<float>(i / columns - rows / 2));
    row.push_back(&box(name.c_str(), at, Vec3(1), true));
    row.back()->get_component<RigidBody>()->sleep_time = 0.3f;
  }
  step(60);
  for (Object* o : row) ASSERT_TRUE(o->get_component<RigidBody>()->is_sleeping()) << o->name();
  const int gone = (rows / 2) * columns + columns / 2;
  row[gone]->set_active(false);
  // Asked before any step: the answer already counts the body that went.
  EXPECT_FALSE(row[gone - 1]->get_component<RigidBody>()->is_sleeping());
  EXPECT_FALSE(row[gone + 1]->get_component<RigidBody>()->is_sleeping());
  EXPECT_TRUE(row[gone - 3]->get_component<RigidBody>()->is_sleeping());
  EXPECT_TRUE(row[gone + 3]->get_component<RigidBody>()->is_sleeping());
  step();
  EXPECT_TRUE(row[gone + 3]->get_component<RigidBody>()->is_sleeping());
  EXPECT_TRUE(row.front()->get_component<RigidBody>()->is_sleeping());
}

INSTANTIATE_TEST_SUITE_P(Rows, WakeNearTest, ::testing::Values(9, 400),
                         [](const auto& info) { return "Of" + std::to_string(info.param); });

TEST_F(PhysicsTest, DestroyedBodyIsGoneForGoodAndWhatRestedOnItFalls) {
  floor();
  Object& bottom = box("Bottom", Vec3(0, 0.5f, 0), Vec3(1), true);
  Object& top = box("Top", Vec3(0, 1.5f, 0), Vec3(1), true);
  step(150);
  ASSERT_TRUE(top.get_component<RigidBody>()->is_sleeping());
  ASSERT_NEAR(top.position().y, 1.5f, 0.03f);
  world.destroy(bottom);
  step(100);
  EXPECT_EQ(PhysicsWorld::of(world).body_count(), 1u);
  EXPECT_NEAR(top.position().y, 0.5f, 0.03f);
}

// The solver's iteration count may change every frame; 0 is the least work Bullet allows, which
// still keeps a box on the floor.
class SolverIterationTest : public PhysicsTest, public ::testing::WithParamInterface<int> {};

TEST_P(SolverIterationTest, BoxStillRestsOnTheFloor) {
  floor();
  Object& crate = box("Crate", Vec3(0, 2, 0), Vec3(1), true);
  PhysicsWorld& physics = PhysicsWorld::of(world);
  const int iterations = GetParam();
  physics.set_solver_iterations(iterations);
  EXPECT_EQ(physics.solver_iterations(), std::max(0, iterations));
  EXPECT_EQ(physics.bullet().getSolverInfo().m_numIterations, std::max(1, iterations));
  step(100);
  EXPECT_NEAR(crate.position().y, 0.5f, 0.05f);
  // Changed every frame, between none and many.
  for (int i = 0; i < 60; ++i) {
    physics.set_solver_iterations(i % 2 ? 0 : 10);
    step();
  }
  EXPECT_NEAR(crate.position().y, 0.5f, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Counts, SolverIterationTest, ::testing::Values(-3, 0, 1, 4, 10),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param < 0 ? std::string("Negative")
                                                 : "Iterations" + std::to_string(info.param);
                         });

// A bad size on any kind of collider is refused once, naming the object; the last good shape
// stays in the world.
enum class BadShape { SphereRadius, CharacterHeight, CharacterRadius, TriggerSize };

const char* name_of(BadShape shape) {
  static const char* kNames[] = {"SphereRadius", "CharacterHeight", "CharacterRadius",
                                 "TriggerSize"};
  return kNames[static_cast<int>(shape)];
}
void PrintTo(BadShape shape, std::ostream* os) {
  *os << name_of(shape);
}

class BadShapeTest : public PhysicsTest, public ::testing::WithParamInterface<BadShape> {};

TEST_P(BadShapeTest, IsRefusedOnceAndTheLastGoodShapeStays) {
  Object& thing = world.create_object("Thing");
  thing.set_position(Vec3(0, 1, 0));
  Collider* collider = nullptr;
  switch (GetParam()) {
    case BadShape::SphereRadius:
      collider = thing.add_component<SphereCollider>();
      break;
    case BadShape::CharacterHeight:
    case BadShape::CharacterRadius:
      collider = thing.add_component<CharacterController>();
      break;
    case BadShape::TriggerSize:
      collider = thing.add_component<BoxCollider>();
      collider->is_trigger = true;
      break;
  }
  step();
  Log::clear();
  const float nan = std::nanf("");
  switch (GetParam()) {
    case BadShape::SphereRadius:
      static_cast<SphereCollider*>(collider)->radius = nan;
      break;
    case BadShape::CharacterHeight:
      static_cast<CharacterController*>(collider)->height = std::numeric_limits<float>::infinity();
      break;
    case BadShape::CharacterRadius:
      static_cast<CharacterController*>(collider)->radius = nan;
      break;
    case BadShape::TriggerSize:
      static_cast<BoxCollider*>(collider)->size = Vec3(nan);
      break;
  }
  step(10);
  EXPECT_EQ(physics_log_lines(), 1);
  EXPECT_TRUE(Log::contains("'Thing'"));
  EXPECT_TRUE(bullet_is_finite(PhysicsWorld::of(world)));
  RaycastHit hit;
  ASSERT_TRUE(raycast(world, Vec3(0, 10, 0), Vec3(0, -1, 0), 20.0f, &hit));
  EXPECT_EQ(hit.collider, collider);
}

std::string bad_shape_name(const ::testing::TestParamInfo<BadShape>& info) {
  return name_of(info.param);
}

INSTANTIATE_TEST_SUITE_P(Shapes, BadShapeTest,
                         ::testing::Values(BadShape::SphereRadius, BadShape::CharacterHeight,
                                           BadShape::CharacterRadius, BadShape::TriggerSize),
                         bad_shape_name);

TEST_F(PhysicsTest, TriggerGrownAtRunTimeReportsAtTheNextStep) {
  Object& zone = box("Zone", Vec3(0, 1, 0), Vec3(1), false, true);
  auto* events = zone.add_component<Recorder>();
  Object& visitor = box("Visitor", Vec3(3, 1, 0), Vec3(1), true);
  visitor.get_component<RigidBody>()->is_kinematic = true;
  step(3);
  EXPECT_EQ(events->count("enter"), 0);
  zone.get_component<BoxCollider>()->size = Vec3(6, 1, 1);
  step();
  EXPECT_EQ(events->count("enter"), 1);
  EXPECT_EQ(events->count("stay"), 1);
  zone.get_component<BoxCollider>()->size = Vec3(1);
  step();
  EXPECT_EQ(events->count("exit"), 1);
}

TEST_F(PhysicsTest, TriggerShrunkAwayFromASleepingBodyReportsTheExitAtTheNextStep) {
  floor();
  Object& zone = box("Zone", Vec3(0, 0.5f, 0), Vec3(6, 2, 2), false, true);
  auto* events = zone.add_component<Recorder>();
  Object& crate = box("Crate", Vec3(2, 0.5f, 0), Vec3(1), true);
  step(150);
  ASSERT_TRUE(crate.get_component<RigidBody>()->is_sleeping());
  ASSERT_EQ(events->count("enter"), 1);
  zone.get_component<BoxCollider>()->size = Vec3(1, 2, 2);
  step();
  EXPECT_EQ(events->count("exit"), 1);
  zone.get_component<BoxCollider>()->size = Vec3(6, 2, 2);
  step();
  EXPECT_EQ(events->count("enter"), 2);
  // Growing again is one entry, not an exit and an entry at each step.
  step(5);
  EXPECT_EQ(events->count("enter"), 2);
  EXPECT_EQ(events->count("exit"), 1);
  EXPECT_EQ(events->events.back().what, "stay");
}

TEST_F(PhysicsTest, RayFromInsideAStaticMeshOrABodyLeavesItWithoutHittingIt) {
  const Mesh& cube = world.assets().add_mesh(cube_mesh());
  Object& room = world.create_object("Room");
  room.set_local_scale(Vec3(4));
  room.add_component<MeshCollider>()->mesh = &cube;
  Object& ball = world.create_object("Ball");
  ball.set_position(Vec3(0, 0, 5));
  ball.add_component<SphereCollider>()->radius = 1.0f;
  ball.add_component<RigidBody>()->use_gravity = false;
  Object& wall = box("Wall", Vec3(0, 0, 10), Vec3(4, 4, 0.2f));
  RaycastHit hit;
  // From inside the room: out through its walls to the ball.
  ASSERT_TRUE(raycast(world, Vec3(0), Vec3(0, 0, 1), 100.0f, &hit));
  EXPECT_EQ(hit.object, &ball);
  EXPECT_NEAR(hit.distance, 4.0f, 1e-2f);
  // From inside the ball: on to the wall.
  ASSERT_TRUE(raycast(world, Vec3(0, 0, 5), Vec3(0, 0, 1), 100.0f, &hit));
  EXPECT_EQ(hit.object, &wall);
  // From outside, the room is hit like anything else.
  ASSERT_TRUE(raycast(world, Vec3(0, 0, -10), Vec3(0, 0, 1), 100.0f, &hit));
  EXPECT_EQ(hit.object, &room);
  EXPECT_NEAR(hit.point.z, -2.0f, 1e-2f);
}

TEST_F(PhysicsTest, JoystickFollowsTheLiveCameraAsRigsSwitch) {
  floor();
  Object& behind = world.create_object("Behind");
  auto* behind_camera = behind.add_component<Camera>();
  behind_camera->set_enabled(false);  // the first camera, but not the live one
  Object& side = world.create_object("Side");
  auto* side_camera = side.add_component<Camera>();
  side.set_euler_angles(Vec3(30, 90, 0));  // looks toward +x
  Object& rat = world.create_object("Rat");
  rat.set_position(Vec3(0, 1, 0));
  rat.add_component<CharacterController>();
  rat.add_component<JoystickMover>();
  world.input().set_axis_speed("Vertical", 2.0f);
  world.input().set_axis_speed("Horizontal", 1.0f);
  world.input().set_axis("Vertical", 1.0f);
  step(25);  // half a second away from the side camera
  EXPECT_NEAR(rat.position().x, 1.0f, 0.05f);
  EXPECT_NEAR(rat.position().z, 0.0f, 0.01f);
  EXPECT_NEAR(glm::dot(rat.forward(), Vec3(1, 0, 0)), 1.0f, 1e-3f);

  // The rig switches to the camera behind (looking toward +z): the stick turns with it.
  behind_camera->set_enabled(true);
  side_camera->set_enabled(false);
  world.input().set_axis("Vertical", 0.0f);
  world.input().set_axis("Horizontal", 1.0f);
  const Vec3 from = rat.position();
  step(25);  // half a second to the right of that camera
  EXPECT_NEAR(rat.position().x - from.x, 0.5f, 0.05f);
  EXPECT_NEAR(rat.position().z - from.z, 0.0f, 0.01f);
  EXPECT_NEAR(glm::dot(rat.forward(), Vec3(1, 0, 0)), 1.0f, 1e-3f);
  world.input().set_axis("Horizontal", -1.0f);
  world.input().set_axis("Vertical", -1.0f);
  step();
  // Back and left: it faces where it goes.
  EXPECT_NEAR(glm::dot(rat.forward(), glm::normalize(Vec3(-1, 0, -2))), 1.0f, 1e-3f);
  EXPECT_NEAR(rat.position().y, 1.0f, 0.05f);
  EXPECT_TRUE(rat.get_component<CharacterController>()->is_grounded());
}

}  // namespace
}  // namespace engine
