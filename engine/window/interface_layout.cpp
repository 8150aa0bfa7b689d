/*
 * Converts between screen and reference pixels, places the advertisement boxes, gathers the
 * elements of enabled canvases and maps world positions onto a square. Call collect before
 * button_at, which searches the list collect built, and fit before to_map, which reads the square
 * fit stored.
 */
#include "engine/window/interface_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"

namespace engine::window {

// Sizes below 1 become 1, so the scale is never zero. The smaller ratio wins: a window twice the
// reference width and three times its height gets scale 2 and a canvas 1.5 times the reference
// height.
ScreenSpace::ScreenSpace(int width, int height)
    : width_(static_cast<float>(std::max(width, 1))),
      height_(static_cast<float>(std::max(height, 1))),
      scale_(std::min(width_ / kCanvasReferenceWidth, height_ / kCanvasReferenceHeight)),
      canvas_(width_ / scale_, height_ / scale_) {}

AdvertLayout::AdvertLayout(Vec2 canvas) {
  const float mid = 0.5f * canvas.x;
  banner = {{mid - 160.0f, 0.0f}, {mid + 160.0f, 50.0f}};
  interstitial = {{0.0f, 0.0f}, canvas};
  interstitial_close = {{canvas.x - 110.0f, canvas.y - 90.0f},
                        {canvas.x - 20.0f, canvas.y - 20.0f}};
  const Vec2 centre = 0.5f * canvas;
  rewarded = {centre - Vec2(300.0f, 200.0f), centre + Vec2(300.0f, 200.0f)};
  rewarded_close = {centre + Vec2(220.0f, 130.0f), centre + Vec2(290.0f, 190.0f)};
}

namespace {

template <class T>
T* enabled_component(const Object& o) {
  T* c = o.get_component<T>();
  return c && c->enabled() ? c : nullptr;
}

}  // namespace

void InterfaceLayout::collect(World& world) {
  canvases_.clear();
  elements_.clear();
  world.find_all(canvases_);
  std::erase_if(canvases_, [](const Canvas* c) { return !c->enabled(); });
  // Insertion sort: stable, and unlike std::stable_sort it needs no buffer of its own.
  for (size_t i = 1; i < canvases_.size(); ++i) {
    Canvas* c = canvases_[i];
    size_t j = i;
    // The strict comparison keeps equal orders as found; with >= they would swap.
    for (; j > 0 && canvases_[j - 1]->sort_order > c->sort_order; --j) {
      canvases_[j] = canvases_[j - 1];
    }
    canvases_[j] = c;
  }
  for (Canvas* c : canvases_) add_tree(c->object(), c->object());
}

void InterfaceLayout::add_tree(Object& object, const Object& canvas_root) {
  // Returning here skips the children of an inactive object too.
  if (!object.active_in_scene()) return;
  // Stops at a nested enabled canvas, which collect walks from its own entry; a disabled one is
  // walked like any other object.
  if (&object != &canvas_root && enabled_component<Canvas>(object)) return;
  if (const RectPlacement* rect = enabled_component<RectPlacement>(object)) {
    InterfaceElement e;
    e.object = &object;
    e.rect = rect;
    e.image = enabled_component<Image>(object);
    e.text = enabled_component<Text>(object);
    e.button = enabled_component<Button>(object);
    if (e.image || e.text || e.button) elements_.push_back(e);
  }
  for (Object* child : object.children()) add_tree(*child, canvas_root);
}

Button* InterfaceLayout::button_at(Vec2 reference, Vec2 canvas) const {
  // Runs backwards because later elements are on top; testing before decrementing lets the
  // unsigned index reach 0 without wrapping.
  for (size_t i = elements_.size(); i-- > 0;) {
    const InterfaceElement& e = elements_[i];
    if (e.button && e.rect->contains(reference, canvas)) return e.button;
  }
  return nullptr;
}

void MapProjection::fit(World& world) {
  renderers_.clear();
  world.find_all(renderers_);
  // The bounds start inverted so the first point sets both ends. If nothing is drawn they stay
  // inverted, and the check after the loop leaves the map unfitted.
  float lo_x = std::numeric_limits<float>::max(), lo_z = lo_x;
  float hi_x = -lo_x, hi_z = -lo_x;
  for (const Renderer* r : renderers_) {
    if (!r->is_drawn()) continue;
    auto take = [&](const Vec3& local) {
      const Vec3 p = r->object().transform_point(local);
      lo_x = std::min(lo_x, p.x);
      hi_x = std::max(hi_x, p.x);
      lo_z = std::min(lo_z, p.z);
      hi_z = std::max(hi_z, p.z);
    };
    if (r->mesh->primitive.empty() && !r->mesh->vertices.empty()) {
      for (const Vec3& v : r->mesh->vertices) take(v);
      continue;
    }
    // The primitives are unit shapes about their origin: the four corners of the unit square
    // through the placement bound what the object covers on the ground.
    for (float cx : {-0.5f, 0.5f}) {
      for (float cz : {-0.5f, 0.5f}) take(Vec3(cx, 0.0f, cz));
    }
  }
  renderers_.clear();
  if (!(lo_x <= hi_x && lo_z <= hi_z)) {
    fitted_ = false;
    return;
  }
  // Square, with a small margin, so that the map neither stretches one way nor puts icons on
  // its very edge.
  const float extent = std::max({hi_x - lo_x, hi_z - lo_z, 1.0f}) * 1.05f;
  min_ = Vec2(0.5f * (lo_x + hi_x) - 0.5f * extent, 0.5f * (lo_z + hi_z) - 0.5f * extent);
  extent_ = extent;
  fitted_ = true;
}

Vec2 MapProjection::to_map(const Vec3& p) const {
  const float u = (p.x - min_.x) / extent_;
  const float v = (p.z - min_.y) / extent_;
  // A coordinate that is not finite lands in the middle of the map.
  return {std::clamp(std::isfinite(u) ? u : 0.5f, 0.0f, 1.0f),
          std::clamp(std::isfinite(v) ? v : 0.5f, 0.0f, 1.0f)};
}

}  // namespace engine::window
