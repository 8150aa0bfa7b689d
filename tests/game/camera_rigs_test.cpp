// The camera glide and the two level camera rigs.

#include <gtest/gtest.h>

#include "game/level/camera_glide.h"
#include "level_fixture.h"

namespace game::test {
namespace {

TEST(CameraGlide, AnglesTakeTheShorterWayRound) {
  struct Case {
    engine::Vec3 from, to;
    float t;
    engine::Vec3 expected;
  };
  const Case cases[] = {
      {{0, 0, 0}, {350, 10, 170}, 0.5f, {355, 5, 85}},  // 350 is covered as -10
      {{350, 10, 0}, {10, 350, 0}, 0.5f, {0, 0, 0}},
      {{90, 270, 45}, {90, 270, 45}, 0.3f, {90, 270, 45}},
      {{10, 200, 300}, {20, 100, 60}, 1.0f, {20, 100, 60}},
      {{10, 200, 300}, {20, 100, 60}, 0.0f, {10, 200, 300}},
      {{340, 0, 0}, {20, 0, 0}, 0.25f, {350, 0, 0}},
  };
  for (const Case& c : cases) {
    const engine::Vec3 got = glide_angles(c.from, c.to, c.t);
    for (int axis = 0; axis < 3; ++axis) {
      // 0 and 360 are one angle.
      const float diff = engine::wrap_degrees_180(got[axis] - c.expected[axis]);
      EXPECT_NEAR(diff, 0.0f, 1e-3f)
          << "axis " << axis << " from " << c.from[axis] << " to " << c.to[axis] << " by " << c.t;
      EXPECT_GE(got[axis], 0.0f);
      EXPECT_LT(got[axis], 360.0f);
    }
  }
}

TEST(CameraGlide, FractionIsFrameTimesSpeedAtMostOne) {
  EXPECT_FLOAT_EQ(glide_fraction(0.02f, 2.0f), 0.04f);
  EXPECT_EQ(glide_fraction(0.1f, 10.0f), 1.0f);
  EXPECT_EQ(glide_fraction(0.1f, 50.0f), 1.0f);
  EXPECT_EQ(glide_fraction(0.0f, 5.0f), 0.0f);
  EXPECT_EQ(glide_fraction(0.02f, -1.0f), 0.0f);
}

class CameraRigTest : public LevelTest {
 protected:
  void SetUp() override {
    start_scene(1);
    rat = build_rat();
    rat.rat->set_position({1, 0, 7});
    rat.rat->set_euler_angles({0, 180, 0});
    level = build_level(rat.rat);
    frame();
  }
  static float distance(const engine::Object& a, const engine::Object& b) {
    return glm::length(a.position() - b.position());
  }
  static float angle_between(const engine::Object& a, const engine::Object& b) {
    const float dot = std::abs(glm::dot(a.rotation(), b.rotation()));
    return glm::degrees(2.0f * std::acos(std::min(1.0f, dot)));
  }

  RatObjects rat;
  LevelObjects level;
};

TEST_F(CameraRigTest, LargeFractionLandsExactlyOnTheTarget) {
  engine::Object& node = object("Node");
  node.set_position({3, 4, 5});
  node.set_euler_angles({10, 20, 30});
  glide_toward(node, *level.intro_views[1], 1.0f);
  EXPECT_EQ(node.position(), level.intro_views[1]->position());
  EXPECT_LT(angle_between(node, *level.intro_views[1]), 0.01f);
}

TEST_F(CameraRigTest, IntroRigGlidesToTheFirstViewThenTheSecondAndStopsWithTheIntro) {
  engine::Object& cam = *level.start_cam;
  engine::Object& first = *level.intro_views[0];
  engine::Object& second = *level.intro_views[1];
  const float start = distance(cam, first);
  frame();
  // One frame covers frame time x speed of the way.
  EXPECT_NEAR(distance(cam, first), start * (1.0f - 0.04f), 0.05f);
  run_for(0.9);
  EXPECT_LT(distance(cam, first), distance(cam, second));
  run_for(5.0);
  EXPECT_LT(distance(cam, second), 0.01f);
  EXPECT_LT(angle_between(cam, second), 0.1f);

  // Out of the intro the rig stands still.
  cam.set_position({0, 0, 0});
  level.controller->close_first_task();
  frame();
  const engine::Vec3 still = cam.position();
  run_for(1.0);
  EXPECT_EQ(cam.position(), still);
}

TEST_F(CameraRigTest, TaskControlsFlyTheTaskCameraToTheirViewpoints) {
  Camera_trns_task_view& rig = *level.task_rig;
  EXPECT_EQ(rig.numb, Camera_trns_task_view::kNoView);
  EXPECT_EQ(rig.current_view.get(), rat.rat);
  level.controller->close_first_task();
  frame();
  run_for(4.0);
  EXPECT_LT(distance(*level.task_cam, *rat.rat), 0.01f);  // it follows the rat unseen

  level.controller->open_task();
  EXPECT_EQ(rig.current_view.get(), level.main_cam);
  run_for(4.0);
  EXPECT_LT(distance(*level.task_cam, *level.main_cam), 0.01f);

  rig.task2();
  EXPECT_TRUE(level.task_cam->get_component<engine::Camera>()->enabled());
  EXPECT_FALSE(level.main_cam->active_self());
  EXPECT_EQ(rig.numb, 1);
  run_for(4.0);
  EXPECT_LT(distance(*level.task_cam, *level.task_views[1]), 0.01f);
  EXPECT_LT(angle_between(*level.task_cam, *level.task_views[1]), 0.1f);
  rig.task2();  // the same task again: the same viewpoint
  run_for(0.5);
  EXPECT_LT(distance(*level.task_cam, *level.task_views[1]), 0.01f);

  // Closing the panel sends the rig back to the rat, which it keeps following unseen: with no
  // task selected the target stays what was last assigned.
  level.controller->close_task();
  EXPECT_EQ(rig.numb, Camera_trns_task_view::kNoView);
  run_for(4.0);
  EXPECT_EQ(rig.current_view.get(), rat.rat);
  EXPECT_LT(distance(*level.task_cam, *rat.rat), 0.01f);
  rat.rat->set_position({-2, 0, 5});
  run_for(4.0);
  EXPECT_LT(distance(*level.task_cam, *rat.rat), 0.01f);
  EXPECT_FALSE(level.task_cam->get_component<engine::Camera>()->enabled());
  EXPECT_TRUE(level.main_cam->active_self());

  // The same after the next visit of the panel.
  level.controller->open_task();
  rig.task4();
  run_for(4.0);
  EXPECT_LT(distance(*level.task_cam, *level.task_views[3]), 0.01f);
  level.controller->close_task();
  run_for(4.0);
  EXPECT_LT(distance(*level.task_cam, *rat.rat), 0.01f);
}

// Which of the level's cameras the player sees decides where "up" on the stick goes; it is the
// first enabled camera on an active object, in scene order.
TEST_F(CameraRigTest, LiveCameraIsTheFirstEnabledCameraOnAnActiveObject) {
  engine::Camera* main = level.main_cam->get_component<engine::Camera>();
  engine::Camera* intro = level.start_cam->get_component<engine::Camera>();
  engine::Camera* task = level.task_cam->get_component<engine::Camera>();
  // The intro: the playing camera is put away, the task camera switched off.
  EXPECT_EQ(engine::live_camera(world), intro);
  level.controller->close_first_task();
  frame();
  EXPECT_EQ(engine::live_camera(world), main);
  level.task_rig->task1();
  EXPECT_EQ(engine::live_camera(world), task);
  task->set_enabled(false);
  EXPECT_EQ(engine::live_camera(world), nullptr);
  // A camera under an inactive parent does not count, however enabled.
  engine::Object& holder = object("Holder");
  engine::Object& child = camera("Nested");
  child.set_parent(&holder);
  holder.set_active(false);
  EXPECT_EQ(engine::live_camera(world), nullptr);
  holder.set_active(true);
  EXPECT_EQ(engine::live_camera(world), child.get_component<engine::Camera>());
}

}  // namespace
}  // namespace game::test
