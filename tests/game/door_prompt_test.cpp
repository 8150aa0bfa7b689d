// The animator-driven door: a prompt canvas while the rat is inside its trigger, one-shot toggle
// requests from the E key or an on-screen control, each flipping "IsOpen" once.

#include <gtest/gtest.h>

#include <string>

#include "engine/anim/animator.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "game/player/door_hinge.h"
#include "game/player/door_prompt.h"
#include "level_fixture.h"

namespace game::test {
namespace {

class DoorPromptTest : public LevelTest {
 protected:
  void start_level(bool nested_prompt = true) {
    start_scene(10);
    rat = build_rat();
    level = build_level(rat.rat);
    // The prompt under a screen of its own: the screen is the canvas the door switches.
    if (nested_prompt) {
      screen_object = &object("PromptScreen");
      screen = screen_object->add_component<engine::Canvas>();
    }
    prompt_object = &object("Prompt", screen_object);
    prompt_object->set_tag("InteractionUI");
    prompt = prompt_object->add_component<engine::Canvas>();
    frame();
    level.controller->close_first_task();
    frame();
  }

  // A door away from the rat, with its leaf "Door_01" and the leaf's animator.
  void build_door(bool with_animator = true) {
    door_object = &object("Door");
    door_object->set_position(kAway);
    auto* trigger = door_object->add_component<engine::BoxCollider>();
    trigger->is_trigger = true;
    trigger->size = {2, 2, 2};
    door = door_object->add_component<Door>();
    leaf = &object("Door_01", door_object);
    if (with_animator) animator = leaf->add_component<engine::Animator>();
    frame();
  }
  void rat_at_door() {
    door_object->set_position({0, 1, 0});
    frames(2);
  }
  void rat_away() {
    door_object->set_position(kAway);
    frames(2);
  }
  void press_e() { world.input().press_key("E"); }
  bool is_open() const { return animator->get_bool("IsOpen"); }
  engine::Canvas& root() const { return screen ? *screen : *prompt; }

  static constexpr engine::Vec3 kAway{30, 1, 0};

  RatObjects rat;
  LevelObjects level;
  engine::Object* screen_object = nullptr;
  engine::Canvas* screen = nullptr;
  engine::Object* prompt_object = nullptr;
  engine::Canvas* prompt = nullptr;
  engine::Object* door_object = nullptr;
  Door* door = nullptr;
  engine::Object* leaf = nullptr;
  engine::Animator* animator = nullptr;
};

TEST_F(DoorPromptTest, StartFindsTheLeafsAnimatorAndHidesThePromptsTopCanvas) {
  start_level();
  build_door();
  EXPECT_EQ(door->animator.get(), animator);
  EXPECT_EQ(door->interactionUI.get(), prompt);
  EXPECT_FALSE(screen->enabled());
  EXPECT_TRUE(prompt->enabled());  // only the top canvas is switched
  rat_at_door();
  EXPECT_TRUE(screen->enabled());
  EXPECT_TRUE(door->PlayerInCollider);
  rat_away();
  EXPECT_FALSE(screen->enabled());
  EXPECT_FALSE(door->PlayerInCollider);
}

// E inside the trigger raises a request in its frame; the next frame flips the parameter once.
TEST_F(DoorPromptTest, TheEKeyTogglesTheDoorOnTheNextFrame) {
  start_level();
  build_door();
  rat_at_door();
  ASSERT_FALSE(is_open());
  press_e();
  frame();
  EXPECT_TRUE(door->OpenTrigger);
  EXPECT_FALSE(is_open());
  frame();
  EXPECT_FALSE(door->OpenTrigger);
  EXPECT_TRUE(is_open());
  frames(5);
  EXPECT_TRUE(is_open());  // a request is used once, the rat still standing there
  press_e();
  frames(2);
  EXPECT_FALSE(is_open());
}

TEST_F(DoorPromptTest, EOutsideTheTriggerOrWithThePromptDownRaisesNothing) {
  struct Case {
    const char* what;
    bool rat_inside;
    bool prompt_active;
  };
  const Case cases[] = {
      {"outside the trigger", false, true},
      {"prompt object switched off", true, false},
  };
  start_level();
  build_door();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.rat_inside) {
      rat_at_door();
    } else {
      rat_away();
    }
    prompt_object->set_active(c.prompt_active);
    press_e();
    frames(3);
    EXPECT_FALSE(door->OpenTrigger);
    EXPECT_FALSE(is_open());
    prompt_object->set_active(true);
    rat_away();
  }
}

TEST_F(DoorPromptTest, ThePromptWithNoCanvasAboveItIsSwitchedItselfAndGatesTheKey) {
  start_level(/*nested_prompt=*/false);
  build_door();
  EXPECT_FALSE(prompt->enabled());
  press_e();
  frames(2);
  EXPECT_FALSE(is_open());
  rat_at_door();
  EXPECT_TRUE(prompt->enabled());
  press_e();
  frames(2);
  EXPECT_TRUE(is_open());
}

TEST_F(DoorPromptTest, LeavingTheTriggerDropsAPendingRequest) {
  start_level();
  build_door();
  rat_at_door();
  door->DoorOnOpen();
  ASSERT_TRUE(door->OpenTrigger);
  // The rat is gone by the next physics step, which comes before the frame step.
  door_object->set_position(kAway);
  frames(3);
  EXPECT_FALSE(door->OpenTrigger);
  EXPECT_FALSE(is_open());
}

// The on-screen control raises a request like the key; pressed again before a frame step it
// carries out the pending one and raises the next.
TEST_F(DoorPromptTest, TheOnScreenControlRaisesAndCarriesOutRequests) {
  start_level();
  build_door();
  engine::Object& control = object("ToggleDoor", prompt_object);
  control.add_component<engine::Button>()->on_click.push_back(
      call(*door_object, "Door", "DoorOnOpen"));
  // Not inside: nothing.
  ASSERT_TRUE(click(control));
  EXPECT_FALSE(door->OpenTrigger);

  rat_at_door();
  ASSERT_TRUE(click(control));
  EXPECT_TRUE(door->OpenTrigger);
  EXPECT_FALSE(is_open());
  ASSERT_TRUE(click(control));
  EXPECT_TRUE(is_open());
  EXPECT_TRUE(door->OpenTrigger);
  frame();
  EXPECT_FALSE(is_open());
  EXPECT_FALSE(door->OpenTrigger);
}

TEST_F(DoorPromptTest, ADoorWithoutAnAnimatorOrAPromptSaysSoAndNeverCrashes) {
  start_level();
  prompt_object->set_tag("Untagged");
  build_door(/*with_animator=*/false);
  EXPECT_TRUE(engine::Log::contains("Door on \"Door\": no child \"Door_01\" with an Animator"));
  EXPECT_TRUE(engine::Log::contains("Door on \"Door\": no active object tagged \"InteractionUI\""));
  rat_at_door();
  EXPECT_TRUE(door->PlayerInCollider);
  press_e();
  door->DoorOnOpen();
  door->OpenDoor();
  frames(2);
  EXPECT_FALSE(door->OpenTrigger);
}

// The leaf of an animator-driven door turns toward its open pose while "IsOpen" holds and back
// when it does not, at its turning speed.
TEST_F(DoorPromptTest, TheHingeFollowsTheAnimatorAtItsTurningSpeed) {
  start_level();
  build_door();
  engine::Object& hinge = object("Hinge", leaf);
  auto* part = hinge.add_component<door_hinge>();
  part->animator = animator;
  part->open_yaw = 80.0f;
  part->turn_speed = 100.0f;
  frame();
  rat_at_door();
  press_e();
  frames(2);
  ASSERT_TRUE(is_open());
  run_for(0.4);
  EXPECT_NEAR(part->yaw, 40.0f, 2.5f);
  run_for(0.6);
  EXPECT_FLOAT_EQ(part->yaw, 80.0f);
  EXPECT_NEAR(hinge.local_euler_angles().y, 80.0f, 1e-3f);
  press_e();
  frames(2);
  run_for(1.0);
  EXPECT_FLOAT_EQ(part->yaw, 0.0f);
}

}  // namespace
}  // namespace game::test
