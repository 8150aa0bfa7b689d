#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/window/gl_mesh.h"
#include "engine/window/shadow_map.h"

namespace engine {
class World;
class Renderer;
}  // namespace engine

namespace engine::window {

// Draws the world as its live camera sees it: every drawn Renderer with its material's colour,
// a sun with sky light, the sun's shadows while the shadows setting is on, and nothing past the
// camera's far clipping distance. Needs a current OpenGL 3.3 context; the meshes of the content
// folder go to the graphics card when the drawer is made, and a frame allocates nothing.
class SceneDrawer {
 public:
  explicit SceneDrawer(World& world);
  ~SceneDrawer();
  SceneDrawer(const SceneDrawer&) = delete;
  SceneDrawer& operator=(const SceneDrawer&) = delete;

  // Draws into the bound framebuffer, which is `width` x `height` pixels.
  void draw(int width, int height);

  // What the last draw did, for tests and the benchmark.
  struct Stats {
    int renderers = 0;    // drawn renderers considered
    int drawn = 0;        // of those, inside the camera's view
    int transparent = 0;  // of the drawn, blended after the solid ones
    int shadow_casters = 0;
    bool shadow_map_drawn = false;        // false when the last frame's map still held
    bool shadow_map_drawn_whole = false;  // not only the patches of moving casters
    int shadow_moving = 0;                // casters that moved lately
    bool had_camera = false;
    bool shadows = false;
  };
  const Stats& stats() const { return stats_; }

  // The colour of the sky behind everything, and of the screen when no camera is live.
  static constexpr Vec4 kSkyColor{0.56f, 0.71f, 0.86f, 1.0f};
  static constexpr Vec4 kNoCameraColor{0.08f, 0.08f, 0.1f, 1.0f};
  // The way to the sun (normalised when used).
  static constexpr Vec3 kToSun{0.35f, 1.0f, -0.45f};

 private:
  struct Item {
    const Renderer* renderer;
    Mat4 model;
    Vec4 color;
    const GlMeshes::Range* range;  // what this item draws: the mesh, or one slot's part of it
    const GlMeshes::Range* whole;  // the whole mesh, for its shadow
    Vec3 centre;                   // of the bounding sphere, world space
    float radius;
    float depth;  // along the camera's forward, for blending far to near
    bool casts;
    bool blended;
    bool mirrored;  // a negative scale turns the winding over
  };
  struct Program {
    uint32_t id = 0;
    int model = -1, normal_matrix = -1, view_projection = -1, light_matrix = -1, color = -1,
        eye = -1, to_sun = -1, shadows = -1, shadow_map = -1, far_fade = -1, sky = -1;
  };

  void collect(const Vec3& eye, const Vec3& forward);

  World& world_;
  GlMeshes meshes_;
  Program lit_;
  Program depth_;
  ShadowMap shadow_map_;
  std::vector<ShadowMap::Caster> casters_;  // this frame's
  std::vector<Renderer*> renderers_;
  std::vector<Item> items_;
  std::vector<const Item*> solid_;
  std::vector<const Item*> blended_;
  Stats stats_;
};

}  // namespace engine::window
