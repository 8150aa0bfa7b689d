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
// pixels of the screen (origin top left, y down). The reference canvas is scaled evenly until it
// fits the screen, and grows along the screen's longer side to cover the rest: `canvas` is the
// canvas's size on this screen, at least the reference size, so an anchor at a screen edge stays
// on that edge and nothing is squeezed at any size or shape of window.
class ScreenSpace {
 public:
  ScreenSpace(int width, int height);
  float width() const { return width_; }
  float height() const { return height_; }
  // Screen pixels per reference pixel, the same across and up.
  float scale() const { return scale_; }
  Vec2 canvas() const { return canvas_; }

  Vec2 to_screen(Vec2 reference) const {
    return {reference.x * scale_, height_ - reference.y * scale_};
  }
  Vec2 to_reference(float screen_x, float screen_y) const {
    return {screen_x / scale_, (height_ - screen_y) / scale_};
  }

 private:
  float width_;
  float height_;
  float scale_;
  Vec2 canvas_;
};

// A rectangle in reference pixels.
struct ReferenceBox {
  Vec2 lo{0.0f};
  Vec2 hi{0.0f};
  bool contains(Vec2 p) const { return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y; }
};

// Where the advertisement placeholders go on a canvas of a given size: the banner at the bottom
// in the middle, clear of the stick and the controls at the corners; the full-screen one over
// everything with its close control top right; the rewarded panel in the middle.
struct AdvertLayout {
  explicit AdvertLayout(Vec2 canvas);
  ReferenceBox banner;
  ReferenceBox interstitial;
  ReferenceBox interstitial_close;
  ReferenceBox rewarded;
  ReferenceBox rewarded_close;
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

  // The top-most enabled button whose rectangle holds the point (reference pixels of a canvas
  // of `canvas`), clickable or not: a button that cannot be used still covers what is under it.
  Button* button_at(Vec2 reference, Vec2 canvas) const;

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
