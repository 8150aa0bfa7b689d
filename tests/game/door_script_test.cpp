// Doors the rat opens and closes with the door controls: the door's own trigger, the two side
// volumes the rat's interactions read, the clips the door plays and the leaf its hinge turns, in
// a real physics world.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/physics/raycast.h"
#include "game/player/door_hinge.h"
#include "game/player/door_script.h"
#include "level_fixture.h"

namespace game::test {
namespace {

constexpr const char* kDoorClips[] = {"door_open_in", "door_open_out", "door_close_in",
                                      "door_close_out"};
// Far from the rat: where a side volume stands while the rat is on the other side.
const engine::Vec3 kAway{0, 1, 40};

struct DoorObjects {
  engine::Object* door = nullptr;
  door_script* script = nullptr;
  engine::Animation* clips = nullptr;
  engine::Object* in_side = nullptr;
  engine::Object* out_side = nullptr;
  engine::Object* hinge = nullptr;
  door_hinge* hinge_part = nullptr;
  engine::Object* leaf = nullptr;
};

class DoorScriptTest : public LevelTest {
 protected:
  void start_level() {
    start_scene(2);
    rat = build_rat();
    level = build_level(rat.rat);
    frame();
    level.controller->close_first_task();
    frame();
  }

  engine::Object& volume(const std::string& name, engine::Object* parent, const char* tag,
                         engine::Vec3 position, engine::Vec3 size) {
    engine::Object& o = object(name, parent);
    o.set_tag(tag);
    o.set_position(position);
    auto* box = o.add_component<engine::BoxCollider>();
    box->is_trigger = true;
    box->size = size;
    return o;
  }

  // A door across the z axis at the rat's feet: its in side is -z, its out side +z. The rat
  // stands in the door's trigger and, to begin with, in neither side volume. The leaf hangs
  // from a hinge at x = -1 and reaches to x = +1, closing the gap.
  DoorObjects build_door(bool with_clips = true) {
    DoorObjects d;
    d.door = &object("Door");
    d.door->set_position({0, 1, 0});
    auto* trigger = d.door->add_component<engine::BoxCollider>();
    trigger->is_trigger = true;
    trigger->size = {3, 2, 3};
    if (with_clips) {
      d.clips = d.door->add_component<engine::Animation>();
      for (const char* name : kDoorClips) {
        engine::AnimationClip clip;
        clip.name = name;
        clip.length = 1.0f;
        d.clips->clips.push_back(&world.assets().add_clip(clip));
      }
    }
    d.script = d.door->add_component<door_script>();
    d.in_side = &volume("In", d.door, "door_in", kAway, {2, 2, 1});
    d.out_side = &volume("Out", d.door, "door_out", kAway, {2, 2, 1});
    d.hinge = &object("Hinge", d.door);
    d.hinge->set_position({-1, 1, 3});
    d.hinge_part = d.hinge->add_component<door_hinge>();
    d.leaf = &object("Leaf", d.hinge);
    d.leaf->set_local_position({1, 0, 0});
    d.leaf->add_component<engine::BoxCollider>()->size = {2, 2, 0.1f};
    return d;
  }

  void stand_in(DoorObjects& d, DoorSide side) {
    d.in_side->set_position(side == DoorSide::In ? engine::Vec3{0, 1, 0} : kAway);
    d.out_side->set_position(side == DoorSide::Out ? engine::Vec3{0, 1, 0} : kAway);
    frames(2);
  }

  bool playing(const DoorObjects& d, const char* clip) { return d.clips->is_playing(clip); }
  bool open_shown() const { return rat.interact->open_door.get()->active_self(); }
  bool close_shown() const { return rat.interact->close_door.get()->active_self(); }

  RatObjects rat;
  LevelObjects level;
};

TEST_F(DoorScriptTest, TheRatInsideTheDoorsTriggerIsAtTheDoorUntilItLeaves) {
  start_level();
  DoorObjects d = build_door();
  frames(2);
  EXPECT_EQ(d.script->player_door, 1);
  EXPECT_EQ(d.script->anim.get(), d.clips);
  d.door->set_position({30, 1, 0});
  frames(2);
  EXPECT_EQ(d.script->player_door, 0);
}

// Open and close from each side: the clip each plays and the position it leaves.
TEST_F(DoorScriptTest, OpeningAndClosingPlayTheClipOfTheSideTheRatStandsOn) {
  struct Case {
    DoorSide side;
    bool open;
    int32_t pos_before;
    const char* clip;
    int32_t pos_after;
  };
  const Case cases[] = {
      {DoorSide::In, true, 0, "door_open_in", door_script::kOpenedFromIn},
      {DoorSide::Out, true, 0, "door_open_out", door_script::kOpenedFromOut},
      {DoorSide::Out, false, 1, "door_close_in", door_script::kClosed},
      {DoorSide::In, false, 2, "door_close_out", door_script::kClosed},
  };
  start_level();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip);
    DoorObjects d = build_door();
    d.script->door_pos = c.pos_before;
    stand_in(d, c.side);
    ASSERT_EQ(d.script->player_door, 1);
    EXPECT_EQ(d.script->in_door, c.side == DoorSide::In ? 1 : 0);
    EXPECT_EQ(d.script->out_door, c.side == DoorSide::Out ? 1 : 0);
    if (c.open) {
      d.script->door_open();
    } else {
      d.script->door_close();
    }
    EXPECT_EQ(d.script->door_pos, c.pos_after);
    for (const char* clip : kDoorClips) {
      EXPECT_EQ(playing(d, clip), std::string(clip) == c.clip) << clip;
    }
    world.destroy(*d.door);
    frame();
  }
}

TEST_F(DoorScriptTest, ADoorThatDoesNotHoldTheRatIgnoresBothControls) {
  start_level();
  DoorObjects d = build_door();
  stand_in(d, DoorSide::In);
  // The rat leaves the door's trigger but a side flag is still set, as a stale state would be.
  d.door->set_position({30, 1, 0});
  frames(2);
  ASSERT_EQ(d.script->player_door, 0);
  d.script->in_door = 1;
  d.script->door_open();
  d.script->door_close();
  EXPECT_EQ(d.script->door_pos, 0);
  for (const char* clip : kDoorClips) EXPECT_FALSE(playing(d, clip)) << clip;
}

TEST_F(DoorScriptTest, WithTheRatInNeitherSideVolumeTheControlsDoNothing) {
  start_level();
  DoorObjects d = build_door();
  frames(2);
  ASSERT_EQ(d.script->player_door, 1);
  d.script->door_open();
  EXPECT_EQ(d.script->door_pos, 0);
  d.script->door_pos = 1;
  d.script->door_close();
  EXPECT_EQ(d.script->door_pos, 1);
  for (const char* clip : kDoorClips) EXPECT_FALSE(playing(d, clip)) << clip;
}

// The whole round through the controls as a player presses them: open from the in side, walk
// round to the out side, close from there.
TEST_F(DoorScriptTest, TheControlsFollowTheDoorOpenedFromOneSideAndClosedFromTheOther) {
  start_level();
  DoorObjects d = build_door();
  auto* open = rat.interact->open_door.get()->add_component<engine::Button>();
  open->on_click.push_back(call(*d.door, "door_script", "door_open"));
  auto* close = rat.interact->close_door.get()->add_component<engine::Button>();
  close->on_click.push_back(call(*d.door, "door_script", "door_close"));

  stand_in(d, DoorSide::In);
  EXPECT_TRUE(open_shown());
  EXPECT_FALSE(close_shown());
  ASSERT_TRUE(open->click());
  EXPECT_EQ(d.script->door_pos, door_script::kOpenedFromIn);
  frame();
  // Opened from this side: nothing more to do here.
  EXPECT_FALSE(open_shown());
  EXPECT_FALSE(close_shown());

  stand_in(d, DoorSide::Out);
  EXPECT_EQ(d.script->in_door, 0);
  EXPECT_EQ(d.script->out_door, 1);
  EXPECT_FALSE(open_shown());
  EXPECT_TRUE(close_shown());
  ASSERT_TRUE(close->click());
  EXPECT_TRUE(playing(d, "door_close_in"));
  EXPECT_EQ(d.script->door_pos, door_script::kClosed);
  frame();
  EXPECT_TRUE(open_shown());
  EXPECT_FALSE(close_shown());

  // Leaving the side volume hides both controls and clears the side.
  d.out_side->set_position(kAway);
  frames(2);
  EXPECT_FALSE(open_shown());
  EXPECT_FALSE(close_shown());
  EXPECT_EQ(d.script->out_door, 0);
}

TEST_F(DoorScriptTest, InASideVolumeAwayFromTheDoorOnlyTheSideFlagIsCleared) {
  start_level();
  DoorObjects d = build_door();
  stand_in(d, DoorSide::In);
  ASSERT_TRUE(open_shown());
  // The door's own trigger shrinks away from the rat; the side volume still holds it.
  d.door->get_component<engine::BoxCollider>()->size = {0.1f, 0.1f, 0.1f};
  d.door->get_component<engine::BoxCollider>()->center = {0, 0, 20};
  frames(2);
  ASSERT_EQ(d.script->player_door, 0);
  EXPECT_EQ(d.script->in_door, 0);
  EXPECT_TRUE(open_shown());  // left as it was
  EXPECT_FALSE(close_shown());
}

TEST_F(DoorScriptTest, AnUnknownDoorPositionLeavesTheControlsAsTheyAre) {
  start_level();
  DoorObjects d = build_door();
  d.script->door_pos = 7;
  rat.interact->close_door.get()->set_active(true);
  stand_in(d, DoorSide::In);
  EXPECT_EQ(d.script->in_door, 1);
  EXPECT_FALSE(open_shown());
  EXPECT_TRUE(close_shown());
}

TEST_F(DoorScriptTest, ADoorVolumeWithoutADoorIsNamedOnceAndChangesNothing) {
  start_level();
  volume("LoneSide", nullptr, "door_in", {0, 1, 0}, {2, 2, 2});
  frames(10);
  const auto& lines = engine::Log::lines();
  const auto named = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("door volume \"LoneSide\"") != std::string::npos;
  });
  EXPECT_EQ(named, 1);
  EXPECT_FALSE(open_shown());
  EXPECT_FALSE(close_shown());
}

TEST_F(DoorScriptTest, ADoorWithoutClipsStillKeepsItsPositionAndSaysWhyItDoesNotSwing) {
  start_level();
  DoorObjects d = build_door(/*with_clips=*/false);
  stand_in(d, DoorSide::Out);
  EXPECT_TRUE(engine::Log::contains("door_script on \"Door\": no Animation"));
  d.script->door_open();
  EXPECT_EQ(d.script->door_pos, door_script::kOpenedFromOut);
}

// The leaf follows the clips: opened from the in side it swings out of the way toward the out
// side, and the doorway it closed is clear; closing brings it back across the gap.
TEST_F(DoorScriptTest, TheHingeSwingsTheLeafAwayFromTheRatAndBack) {
  start_level();
  DoorObjects d = build_door();
  frames(2);
  // Across the doorway, half a metre in front of the leaf's hinge side.
  const engine::Vec3 from{0.5f, 1, 0};
  const engine::Vec3 across{0, 0, 1};
  engine::RaycastHit hit;
  ASSERT_TRUE(engine::raycast(world, from, across, 10.0f, &hit));
  EXPECT_EQ(&hit.collider->object(), d.leaf);

  stand_in(d, DoorSide::In);
  d.script->door_open();
  run_for(0.5);
  const float half_way = d.hinge_part->yaw;
  EXPECT_LT(half_way, -20.0f);
  EXPECT_GT(half_way, -70.0f);
  run_for(0.7);
  EXPECT_FLOAT_EQ(d.hinge_part->yaw, -90.0f);
  // The leaf's far end now stands on the out side, next to the hinge.
  const engine::Vec3 far_end = d.hinge->position() + d.hinge->rotation() * engine::Vec3{2, 0, 0};
  EXPECT_NEAR(far_end.x, -1.0f, 1e-3f);
  EXPECT_NEAR(far_end.z, 5.0f, 1e-3f);
  frames(2);
  const bool blocked = engine::raycast(world, from, across, 10.0f, &hit);
  EXPECT_TRUE(!blocked || &hit.collider->object() != d.leaf);

  stand_in(d, DoorSide::Out);
  d.script->door_close();
  run_for(1.2);
  EXPECT_FLOAT_EQ(d.hinge_part->yaw, 0.0f);
  frames(2);
  ASSERT_TRUE(engine::raycast(world, from, across, 10.0f, &hit));
  EXPECT_EQ(&hit.collider->object(), d.leaf);
}

TEST_F(DoorScriptTest, TheHingeTakesEachClipsEndPoseAndHoldsIt) {
  struct Case {
    int32_t pos_before;
    DoorSide side;
    bool open;
    float yaw_before;
    float yaw_after;
  };
  const Case cases[] = {
      {0, DoorSide::In, true, 0.0f, -90.0f},
      {0, DoorSide::Out, true, 0.0f, 90.0f},
      {1, DoorSide::Out, false, -90.0f, 0.0f},
      {2, DoorSide::In, false, 90.0f, 0.0f},
  };
  start_level();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pos_before << (c.open ? " open" : " close"));
    DoorObjects d = build_door();
    // Open the door first where the case starts from an opened one.
    if (c.pos_before != 0) {
      stand_in(d, c.pos_before == 1 ? DoorSide::In : DoorSide::Out);
      d.script->door_open();
      run_for(1.2);
      ASSERT_FLOAT_EQ(d.hinge_part->yaw, c.yaw_before);
    }
    stand_in(d, c.side);
    if (c.open) {
      d.script->door_open();
    } else {
      d.script->door_close();
    }
    run_for(1.2);
    EXPECT_FLOAT_EQ(d.hinge_part->yaw, c.yaw_after);
    run_for(1.0);
    EXPECT_FLOAT_EQ(d.hinge_part->yaw, c.yaw_after);
    world.destroy(*d.door);
    frame();
  }
}

// A door the scene places open: the leaf stands in its open pose from the start and closes
// from the other side like any opened door. A yaw that is no number starts it shut instead.
TEST_F(DoorScriptTest, ADoorPlacedOpenStartsOpenAndABadYawStartsShut) {
  start_level();
  DoorObjects d = build_door();
  d.script->door_pos = door_script::kOpenedFromIn;
  d.hinge_part->yaw = -90.0f;
  frame();
  EXPECT_NEAR(d.hinge->local_euler_angles().y, 270.0f, 1e-3f);
  stand_in(d, DoorSide::Out);
  EXPECT_TRUE(close_shown());
  d.script->door_close();
  run_for(1.2);
  EXPECT_FLOAT_EQ(d.hinge_part->yaw, 0.0f);
  world.destroy(*d.door);
  frame();

  DoorObjects bad = build_door();
  bad.hinge_part->yaw = std::nanf("");
  frame();
  EXPECT_TRUE(engine::Log::contains("door_hinge on \"Hinge\": yaw must be a finite number"));
  EXPECT_FLOAT_EQ(bad.hinge_part->yaw, 0.0f);
  EXPECT_NEAR(bad.hinge->local_euler_angles().y, 0.0f, 1e-3f);
}

}  // namespace
}  // namespace game::test
