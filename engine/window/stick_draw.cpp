/*
 * Lays out and paints the fallback stick: the zone is in reference pixels, the input axes become a
 * deflection of at most unit length, and drawing scales both to the screen.
 */
#include "engine/window/stick_draw.h"

#include <imgui.h>

#include <algorithm>

#include "engine/input/input.h"
#include "engine/window/interface_layout.h"
#include "engine/window/interface_paint.h"

namespace engine::window {

StickZone own_stick_zone() {
  StickZone zone;
  zone.shown = true;
  zone.own = true;
  zone.center = Vec2(170.0f, 170.0f);
  zone.radius = 120.0f;
  zone.knob_radius = 50.0f;
  return zone;
}

Vec2 shown_deflection(const Input& input) {
  Vec2 d(input.axis("Horizontal"), input.axis("Vertical"));
  const float len = glm::length(d);
  // Both axes at 1 have length 1.41 and become about (0.71, 0.71); a zero deflection skips the
  // division.
  return len > 1.0f ? d / len : d;
}

Vec2 knob_offset(const StickZone& stick, Vec2 deflection) {
  // Radius 120 and knob 50 leave 70 of travel, so a fully deflected knob just touches the ring.
  return deflection * std::max(stick.radius - stick.knob_radius, 0.0f);
}

void draw_own_stick(ImDrawList& dl, const ScreenSpace& s, const StickZone& stick, Vec2 deflection) {
  const ImVec2 c = im(s.to_screen(stick.center));
  const float r = stick.radius * s.scale();
  dl.AddCircleFilled(c, r, IM_COL32(40, 40, 48, 150), 48);
  dl.AddCircle(c, r, IM_COL32(220, 220, 230, 200), 48, 3.0f);
  // Screen y runs down, the stick's up.
  const float travel = (stick.radius - stick.knob_radius) * s.scale();
  const ImVec2 k(c.x + deflection.x * travel, c.y - deflection.y * travel);
  dl.AddCircleFilled(k, stick.knob_radius * s.scale(), IM_COL32(205, 205, 215, 230), 32);
}

}  // namespace engine::window
