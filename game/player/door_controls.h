#pragma once

#include <cstdint>

namespace game {

// Which of a door's two volumes the rat stands in.
enum class DoorSide : uint8_t { In, Out };

// What the open-door and close-door controls show while the rat stands in a door's volume and
// is inside the door's trigger. `known` is false for a door position with no rule, which leaves
// the controls as they are.
struct DoorControls {
  bool known = false;
  bool open = false;
  bool close = false;
};

// door_pos: 0 closed, 1 opened from the in side, 2 opened from the out side. A door opened from
// one side is closed from the other.
DoorControls door_controls(int32_t door_pos, DoorSide side);

}  // namespace game
