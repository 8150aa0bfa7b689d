/*
 * Maps a door's position and the rat's side to the controls to show, keeping no state.
 */
#include "game/player/door_controls.h"

namespace game {

DoorControls door_controls(int32_t door_pos, DoorSide side) {
  switch (door_pos) {
    case 0:
      return {true, true, false};
    // Position 1 shows neither control on the In side and only close on the Out side.
    case 1:
      return side == DoorSide::In ? DoorControls{true, false, false}
                                  : DoorControls{true, false, true};
    case 2:
      return side == DoorSide::In ? DoorControls{true, false, true}
                                  : DoorControls{true, false, false};
    default:
      return {};
  }
}

}  // namespace game
