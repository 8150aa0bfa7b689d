#pragma once

#include <vector>

#include "engine/core/math.h"

namespace engine {
class Button;
class Canvas;
class Image;
class Object;
class RectPlacement;
class Renderer;
class Text;
class World;
}  // namespace engine

namespace engine::window {

// Reference pixels of a canvas (origin bottom left, y up; see engine/ui/canvas.h) against the
// pixels of the screen (origin top left, y down). The canvas is stretched over the whole screen,
// so that an anchor at a screen edge stays on that edge at every size.
class ScreenSpace {
 public:
  ScreenSpace(int width, int height);
  float width() const { return width_; }
  float height() const { return height_; }
  // Screen pixels per reference pixel, across and up; text and round things use `scale`.
  float scale_x() const { return sx_; }
  float scale_y() const { return sy_; }
  float scale() const { return sy_; }

  Vec2 to_screen(Vec2 reference) const { return {reference.x * sx_, height_ - reference.y * sy_}; }
  Vec2 to_reference(float screen_x, float screen_y) const {
    return {screen_x / sx_, (height_ - screen_y) / sy_};
  }

 private:
  float width_;
  float height_;
  float sx_;
  float sy_;
};

// One placed thing of an active canvas, in drawing order. The pointers hold only until the scene
// changes: collect again for every frame and every event that needs them.
struct InterfaceElement {
  Object* object = nullptr;
  const RectPlacement* rect = nullptr;
  const Image* image = nullptr;  // null unless enabled
  const Text* text = nullptr;    // null unless enabled
  Button* button = nullptr;      // null unless enabled
};

// The placed elements of every active canvas: canvases in ascending sort order (equal orders in
// scene order), and under each its objects depth first, so that later ones are on top. A canvas
// nested under another is drawn as its own canvas, not twice. Kept between calls so that
// collecting every frame allocates nothing once the lists have grown to the scene's size.
class InterfaceLayout {
 public:
  void collect(World& world);
  const std::vector<InterfaceElement>& elements() const { return elements_; }

  // The top-most enabled button whose rectangle holds the point (reference pixels), clickable or
  // not: a button that cannot be used still covers what is under it.
  Button* button_at(Vec2 reference) const;

 private:
  void add_tree(Object& object, const Object& canvas_root);

  std::vector<Canvas*> canvases_;
  std::vector<InterfaceElement> elements_;
};

// Where the level's map puts the world: a square of the ground (x across, z up the map) fitted
// around what the scene draws, so that every room shows at any map size.
class MapProjection {
 public:
  // Bounds of every drawn renderer of the scene, seen from above.
  void fit(World& world);
  bool fitted() const { return fitted_; }
  // Fractions of the map's width and height (0..1, bottom left origin), clamped to the map so
  // that a marked object beyond the fitted area still shows at the edge.
  Vec2 to_map(const Vec3& world_position) const;

 private:
  Vec2 min_{0.0f};
  float extent_ = 1.0f;
  bool fitted_ = false;
  std::vector<Renderer*> renderers_;
};

}  // namespace engine::window
