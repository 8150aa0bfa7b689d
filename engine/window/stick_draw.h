#pragma once

// The stick as the interface shows it: where it is this frame, the stick of our own that a scene
// without a stick object gets (a ring bottom left with its knob), and how far a knob moves for
// the axes the game reads.

#include "engine/core/math.h"

struct ImDrawList;

namespace engine {
class Input;
}  // namespace engine

namespace engine::window {

class ScreenSpace;

// Where the stick is this frame, in reference pixels.
struct StickZone {
  bool shown = false;
  bool own = false;  // drawn by us: the scene has no stick object of its own
  Vec2 center{0.0f};
  float radius = 1.0f;
  float knob_radius = 1.0f;
};

// Our own stick, bottom left.
StickZone own_stick_zone();

// The knob shows the axes as the game reads them (length at most 1), so that a script steering
// is seen too.
Vec2 shown_deflection(const Input& input);

// How far the knob stands from the stick's centre for `deflection`, within the stick's ring.
Vec2 knob_offset(const StickZone& stick, Vec2 deflection);

void draw_own_stick(ImDrawList& dl, const ScreenSpace& s, const StickZone& stick, Vec2 deflection);

}  // namespace engine::window
