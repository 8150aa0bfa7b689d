/*
 * Places world positions on screen in two steps: the projection gives a share of the map, which
 * the map object's box and the screen space turn into pixels. The projection is refitted only when
 * the map goes from hidden to shown, and drawing does nothing until a fit exists. Icons go down
 * first, so the camera's arrow lies over them.
 */
#include "engine/window/map_draw.h"

#include <imgui.h>

#include <algorithm>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/mapicons/map_icon.h"
#include "engine/render/camera.h"
#include "engine/ui/rect.h"
#include "engine/window/interface_paint.h"

namespace engine::window {

void MapDrawer::update(World& world, bool shown) {
  if (shown && !shown_) projection_.fit(world);
  shown_ = shown;
}

void MapDrawer::draw(ImDrawList& dl, const ScreenSpace& s, World& world,
                     const RectPlacement& rect) {
  if (!projection_.fitted()) return;
  const Vec2 lo = rect.min_corner(s.canvas());
  const Vec2 size = rect.max_corner(s.canvas()) - lo;
  auto at = [&](const Vec3& world_position) {
    const Vec2 m = projection_.to_map(world_position);
    return im(s.to_screen(lo + m * size));
  };
  shown_map_icons(world, icons_);
  for (const MapIcon* icon : icons_) {
    const float r = 0.5f * std::max(icon->size, 1.0f) * s.scale();
    dl.AddCircleFilled(at(icon->object().position()), r, color_of(icon->color), 16);
  }
  Camera* camera = world.find_single<Camera>();
  if (camera && !camera->enabled()) camera = nullptr;
  if (!camera) return;
  const Vec3 pos = camera->object().position();
  Vec3 f = camera->object().forward();
  f.y = 0.0f;
  // Looking straight up or down leaves no flat direction, and normalising it would divide by
  // nearly zero.
  if (glm::length(f) < 1e-4f) f = kForward;
  f = glm::normalize(f);
  const ImVec2 c = at(pos);
  const float r = 7.0f * s.scale();
  // Map up is world +z, and screen y runs down.
  const ImVec2 tip(c.x + f.x * r * 1.6f, c.y - f.z * r * 1.6f);
  // The base corners lie a quarter turn either side of f: with f = (0, 0, 1) and r = 7 they are 7
  // left and right of c, and the tip is 11.2 above.
  const ImVec2 left(c.x - f.z * r, c.y - f.x * r);
  const ImVec2 right(c.x + f.z * r, c.y + f.x * r);
  dl.AddTriangleFilled(tip, left, right, IM_COL32(255, 255, 255, 230));
}

}  // namespace engine::window
