// The patrol walker: point to point on the ground at its speed, a wait at each point, round or
// back and forth, turning about the vertical; switched off it stands, switched on it walks on.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/anim/animation.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/patrol/patrol.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/register_engine_components.h"

namespace engine {
namespace {

class PatrolTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 0.02;  // one physics step a frame

  static void SetUpTestSuite() { register_engine_components(Registry::global()); }
  void SetUp() override {
    Log::set_echo(false);
    Log::clear();
  }
  void TearDown() override { Log::set_echo(true); }

  Object& point(const std::string& name, Vec3 at) {
    Object& p = world.create_object(name);
    p.set_position(at);
    return p;
  }
  // A walker at the origin with a patrol over the given points, 1 unit a second, turning at once.
  Patrol& walker(std::initializer_list<Vec3> at, float wait = 0.5f) {
    Object& w = world.create_object("Walker");
    Patrol* p = w.add_component<Patrol>();
    int n = 0;
    for (const Vec3& v : at) p->points.push_back(&point("P" + std::to_string(n++), v));
    p->speed = 1.0f;
    p->turn_speed = 0.0f;
    p->wait_time = wait;
    return *p;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world.step_frame(kFrame);
  }
  void run_for(double seconds) { frames(static_cast<int>(std::lround(seconds / kFrame))); }

  World world;
};

TEST_F(PatrolTest, WalksToEachPointAtItsSpeedWaitsAndGoesRound) {
  Patrol& p = walker({{2, 0, 0}, {2, 0, 2}});
  Object& w = p.object();
  run_for(1.0);  // the patrol begins in the first frame and walks in all fifty
  EXPECT_NEAR(w.position().x, 1.0f, 1e-4f);
  EXPECT_EQ(p.target_index(), 0);
  int walked = 0;
  while (!p.waiting() && walked < 200) {
    frames(1);
    ++walked;
  }
  // Within arrive_distance of the point: about 0.9 more at 0.02 a frame, and the frame that
  // sees it.
  EXPECT_NEAR(walked, 46, 1);
  EXPECT_NEAR(w.position().x, 1.9f, 0.021f);
  const Vec3 arrived = w.position();
  run_for(0.48);  // still waiting
  EXPECT_EQ(w.position(), arrived);
  EXPECT_EQ(p.target_index(), 0);
  run_for(0.1);
  EXPECT_FALSE(p.waiting());
  EXPECT_EQ(p.target_index(), 1);
  EXPECT_GT(w.position().z, 0.0f);
  run_for(3.0);  // on to the second point, a wait there, and round to the first again
  EXPECT_EQ(p.target_index(), 0);
}

TEST_F(PatrolTest, PingPongWalksBackAlongThePoints) {
  Patrol& p = walker({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 0.0f);
  p.ping_pong = true;
  std::vector<int> order;
  for (int i = 0; i < 600; ++i) {
    frames(1);
    if (order.empty() || order.back() != p.target_index()) order.push_back(p.target_index());
  }
  ASSERT_GE(order.size(), 6u);
  EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 6),
            (std::vector<int>{0, 1, 2, 1, 0, 1}));
}

TEST_F(PatrolTest, WalksOnTheGroundAndTurnsAboutTheVerticalOnly) {
  Patrol& p = walker({{0, 5, -3}});
  p.turn_speed = 90.0f;
  Object& w = p.object();
  w.set_euler_angles({0, 0, 10});  // a lean it keeps
  run_for(1.0);
  EXPECT_EQ(w.position().y, 0.0f);  // a point up in the air does not lift the walker
  EXPECT_LT(w.position().z, 0.0f);
  const Vec3 angles = w.euler_angles();
  EXPECT_NEAR(angles.z, 10.0f, 1e-3f);
  // 90 degrees a second, from facing +z toward -z: half way round after a second.
  const float yaw_from_north = std::fabs(wrap_degrees_180(angles.y));
  EXPECT_NEAR(yaw_from_north, 90.0f, 0.01f);
  run_for(1.5);
  EXPECT_NEAR(std::fabs(wrap_degrees_180(w.euler_angles().y)), 180.0f, 0.01f);
}

TEST_F(PatrolTest, SwitchedOffItStandsAndSwitchedOnItWalksToTheSamePoint) {
  Patrol& p = walker({{4, 0, 0}, {-4, 0, 0}});
  Object& w = p.object();
  run_for(1.0);
  p.set_enabled(false);
  w.set_position({1, 0, 3});  // taken somewhere else meanwhile
  run_for(1.0);
  EXPECT_EQ(w.position(), Vec3(1, 0, 3));
  p.set_enabled(true);
  run_for(1.0);
  EXPECT_EQ(p.target_index(), 0);
  EXPECT_GT(w.position().x, 1.0f);
  EXPECT_LT(w.position().z, 3.0f);
}

TEST_F(PatrolTest, PassesOverADestroyedPointAndStandsWithNone) {
  Patrol& p = walker({{3, 0, 0}, {0, 0, 3}});
  world.destroy(*p.points[0].get());
  run_for(1.0);
  EXPECT_EQ(p.target_index(), 1);
  EXPECT_GT(p.object().position().z, 0.5f);
  // One frame toward the first point before its destruction took effect at the frame's end.
  EXPECT_GT(p.object().position().x, 0.0f);
  EXPECT_LT(p.object().position().x, 0.02f);

  Patrol& idle = walker({});
  idle.object().set_position({7, 0, 7});
  run_for(1.0);
  EXPECT_EQ(idle.target_index(), -1);
  EXPECT_EQ(idle.object().position(), Vec3(7, 0, 7));
}

TEST_F(PatrolTest, PlaysItsWalkAndIdleClipsOnTheCharactersClipPlayer) {
  const AnimationClip* walk = &world.assets().add_clip(AnimationClip{"walk", 1.0f, WrapMode::Loop});
  const AnimationClip* idle = &world.assets().add_clip(AnimationClip{"idle", 1.0f, WrapMode::Loop});
  Patrol& p = walker({{0.5f, 0, 0}}, 2.0f);
  Object& body = world.create_object("Body", &p.object());
  Animation* clips = body.add_component<Animation>();
  clips->clips = {walk, idle};
  p.walk_clip = "walk";
  p.idle_clip = "idle";
  run_for(0.2);
  EXPECT_TRUE(clips->is_playing("walk"));
  run_for(0.6);  // arrived: the walk fades into the idle
  EXPECT_TRUE(p.waiting());
  EXPECT_TRUE(clips->is_playing("idle"));
  EXPECT_FALSE(clips->is_playing("walk"));
}

TEST_F(PatrolTest, AWalkerOnACharacterControllerIsStoppedByWalls) {
  Object& wall = world.create_object("Wall");
  wall.set_position({1.5f, 1, 0});
  wall.add_component<BoxCollider>()->size = {0.2f, 4, 4};
  Object& floor = world.create_object("Floor");
  floor.set_position({0, -0.5f, 0});
  floor.add_component<BoxCollider>()->size = {20, 1, 20};

  Object& w = world.create_object("Walker");
  w.set_position({0, 0.05f, 0});
  auto* body = w.add_component<CharacterController>();
  body->height = 1.0f;
  body->radius = 0.3f;
  body->center = {0, 0.5f, 0};
  Patrol* p = w.add_component<Patrol>();
  p->points.push_back(&point("Beyond", {4, 0, 0}));
  p->speed = 2.0f;
  run_for(3.0);
  EXPECT_LT(w.position().x, 1.5f - 0.1f - 0.3f + 0.05f);
  EXPECT_GT(w.position().x, 1.0f);
  EXPECT_TRUE(body->is_grounded());
}

}  // namespace
}  // namespace engine
