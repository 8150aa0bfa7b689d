// The follow camera over real physics: where it stands with nothing in the way, how it keeps
// out of a wall behind its target and comes back out, that it does not jitter at a wall, that
// it sees over something low, and that it turns with its target.

#include "engine/render/follow_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/sphere_sweep.h"
#include "engine/render/camera.h"
#include "engine/render/render_components.h"

namespace engine {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

class FollowCameraTest : public ::testing::Test {
 protected:
  FollowCameraTest() : world(registry) {
    register_physics_components(registry);
    register_render_components(registry);
    Log::set_echo(false);
    Object& floor = world.create_object("Floor");
    floor.set_position(Vec3(0, -0.5f, 0));
    floor.add_component<BoxCollider>()->size = Vec3(40, 1, 40);
    hero = &world.create_object("Hero");
    auto* body = hero->add_component<CharacterController>();
    body->height = 1.0f;
    body->radius = 0.3f;
    body->center = Vec3(0, 0.5f, 0);
    camera_object = &world.create_object("Camera");
    camera_object->set_active(false);
    camera_object->add_component<Camera>();
    rig = camera_object->add_component<FollowCamera>();
    rig->target = Handle<Object>(hero);
    rig->pivot = Vec3(0, 0.5f, 0);
    rig->distance = 3.0f;
    rig->pitch = 20.0f;
    rig->max_pitch = 20.0f;
    rig->clearance = 0.2f;
    rig->ease_out_speed = 3.0f;
  }
  ~FollowCameraTest() override { Log::set_echo(true); }

  Object& wall(const char* name, const Vec3& position, const Vec3& size) {
    Object& o = world.create_object(name);
    o.set_position(position);
    o.add_component<BoxCollider>()->size = size;
    return o;
  }
  Vec3 pivot() const { return hero->position() + Vec3(0, 0.5f, 0); }
  // The view from the camera to the pivot is clear, and the camera is in nothing.
  void expect_sees_the_hero() {
    const Vec3 from = camera_object->position();
    const Vec3 to = pivot();
    EXPECT_FALSE(sphere_sweep(world, from, 0.0f, to - from, glm::length(to - from), hero))
        << "something stands between the camera and its target";
    EXPECT_FALSE(sphere_overlaps(world, from, rig->clearance * 0.9f, hero))
        << "the camera is inside a collider";
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world.step_frame(kFrame);
  }

  Registry registry;
  World world;
  Object* hero = nullptr;
  Object* camera_object = nullptr;
  FollowCamera* rig = nullptr;
};

TEST_F(FollowCameraTest, StandsBehindAndAboveLookingAtThePivotFromTheFirstFrame) {
  hero->set_euler_angles(Vec3(0, 90, 0));  // faces +x
  camera_object->set_active(true);         // places itself at once
  const Vec3 back = camera_object->position() - pivot();
  EXPECT_NEAR(glm::length(back), 3.0f, 1e-3f);
  EXPECT_NEAR(back.x, -3.0f * std::cos(glm::radians(20.0f)), 1e-3f);
  EXPECT_NEAR(back.y, 3.0f * std::sin(glm::radians(20.0f)), 1e-3f);
  EXPECT_NEAR(back.z, 0.0f, 1e-3f);
  // It looks at the pivot, so "forward" on the ground is where the hero faces.
  EXPECT_NEAR(glm::dot(camera_object->forward(), -glm::normalize(back)), 1.0f, 1e-4f);
  frames(3);
  EXPECT_NEAR(glm::length(camera_object->position() - pivot()), 3.0f, 1e-3f);
}

TEST_F(FollowCameraTest, ComesInFrontOfAWallBehindAndGoesBackOutGentlyWhenItIsGone) {
  Object& w = wall("Wall", Vec3(0, 1.5f, -1.2f), Vec3(6, 3, 0.2f));  // its face at z = -1.1
  camera_object->set_active(true);
  frames(2);
  expect_sees_the_hero();
  EXPECT_LT(rig->current_distance(), 1.2f);
  EXPECT_GT(camera_object->position().z, -1.1f + 0.2f - 1e-3f) << "its ball keeps off the wall";

  w.set_active(false);
  std::vector<float> out;
  for (int i = 0; i < 120; ++i) {
    frames(1);
    out.push_back(rig->current_distance());
  }
  EXPECT_LT(out[0], 1.5f) << "no jump back out";
  for (size_t i = 1; i < out.size(); ++i) ASSERT_GE(out[i], out[i - 1]) << "frame " << i;
  EXPECT_NEAR(out.back(), 3.0f, 0.05f);
}

TEST_F(FollowCameraTest, SwayingAtTheEdgeOfAPillarBehindDoesNotShakeTheCamera) {
  // The pillar's edge is where the camera's way just grazes it: a hero a little to the left has
  // it in the way, a little to the right has the way clear.
  wall("Pillar", Vec3(-0.5f, 1.5f, -1.4f), Vec3(0.6f, 3, 0.2f));  // its edge at x = -0.2
  camera_object->set_active(true);
  int out_moves = 0;
  float last = rig->current_distance();
  for (int i = 0; i < 90; ++i) {
    hero->set_position(Vec3(0.05f * std::sin(i * 0.7f), 0, 0));  // to and fro 7 times a second
    frames(1);
    expect_sees_the_hero();
    if (i > 3 && rig->current_distance() > last + 1e-4f) ++out_moves;
    last = rig->current_distance();
  }
  EXPECT_LT(rig->current_distance(), 1.5f);
  EXPECT_EQ(out_moves, 0) << "the camera went back out between the sways";
  // Standing clear of the pillar, it goes back out.
  hero->set_position(Vec3(0.1f, 0, 0));
  frames(120);
  EXPECT_NEAR(rig->current_distance(), 3.0f, 0.05f);
}

TEST_F(FollowCameraTest, LooksFromHigherUpOverSomethingLowBehind) {
  wall("Bench", Vec3(0, 0.4f, -1.0f), Vec3(6, 0.8f, 0.6f));  // knee high, just behind
  rig->max_pitch = 60.0f;
  camera_object->set_active(true);
  expect_sees_the_hero();
  EXPECT_GT(rig->current_pitch(), 25.0f);
  EXPECT_NEAR(rig->current_distance(), 3.0f, 0.05f) << "the whole way over the bench";
  frames(30);
  expect_sees_the_hero();
}

TEST_F(FollowCameraTest, DoesNotLookDownFromRightAboveASofaBehind) {
  // A seat behind the hero, knee high and deep: from higher up the camera would sit over it.
  wall("Seat", Vec3(0, 0.4f, -1.9f), Vec3(6, 0.8f, 2.4f));  // from z = -0.7 back to -3.1
  rig->max_pitch = 60.0f;
  camera_object->set_active(true);
  expect_sees_the_hero();
  EXPECT_GT(camera_object->position().z, -0.7f) << "in front of the seat, not over it";
  // Without that rule it would have gone up over the seat for the whole distance.
  EXPECT_LT(rig->current_distance(), 1.5f);
}

TEST_F(FollowCameraTest, TurnsAfterItsTargetAndStaysOutOfWallsWhileItTurns) {
  wall("East", Vec3(1.5f, 1.5f, 0), Vec3(0.2f, 3, 6));
  camera_object->set_active(true);
  rig->turn_speed = 8.0f;
  for (int i = 0; i < 120; ++i) {
    hero->set_euler_angles(Vec3(0, i * 3.0f, 0));  // a full turn in two seconds
    frames(1);
    expect_sees_the_hero();
  }
  hero->set_euler_angles(Vec3(0, 270, 0));
  frames(60);
  const Vec3 back = camera_object->position() - pivot();
  EXPECT_GT(back.x, 0.5f) << "behind a hero that faces -x";
  EXPECT_NEAR(back.z, 0.0f, 0.01f);
  EXPECT_LT(camera_object->position().x, 1.4f - 0.2f + 1e-3f) << "short of the wall behind";
}

}  // namespace
}  // namespace engine
