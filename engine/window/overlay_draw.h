#pragma once

// The overlay's boxes (engine/ui/overlay.h) as the interface draws them over everything else: a
// dark box with a light border and its line of text, in screen pixels as the component gave it.

struct ImDrawList;
struct ImFont;

namespace engine {
class Overlay;
}  // namespace engine

namespace engine::window {

void draw_overlay_boxes(ImDrawList& dl, ImFont& font, const Overlay& overlay);

}  // namespace engine::window
