// The door controls a door's two volumes offer: a door opened from one side is closed from the
// other.

#include "game/player/door_controls.h"

#include <gtest/gtest.h>

namespace game {
namespace {

TEST(DoorControls, FollowTheDoorsPositionAndTheSideTheRatStandsOn) {
  struct Case {
    int door_pos;
    DoorSide side;
    bool known, open, close;
  };
  const Case cases[] = {
      {0, DoorSide::In, true, true, false},   {0, DoorSide::Out, true, true, false},
      {1, DoorSide::In, true, false, false},  {1, DoorSide::Out, true, false, true},
      {2, DoorSide::In, true, false, true},   {2, DoorSide::Out, true, false, false},
      {3, DoorSide::In, false, false, false}, {-1, DoorSide::Out, false, false, false},
  };
  for (const Case& c : cases) {
    const DoorControls got = door_controls(c.door_pos, c.side);
    const char* side = c.side == DoorSide::In ? "in" : "out";
    EXPECT_EQ(got.known, c.known) << c.door_pos << " " << side;
    if (!c.known) continue;
    EXPECT_EQ(got.open, c.open) << c.door_pos << " " << side;
    EXPECT_EQ(got.close, c.close) << c.door_pos << " " << side;
  }
}

}  // namespace
}  // namespace game
