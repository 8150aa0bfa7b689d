#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/window/gl_mesh.h"

namespace engine::window {

// The sun's shadow map, drawn as seldom as it can be: the software renderer pays for every texel
// of it. It covers the whole scene from the sun in one fixed square, so the camera moving
// changes nothing in it. The casters that have not moved for a while are kept in a map of their
// own, drawn once; the map the scene samples is that one with the moving casters (the rat, the
// man, a falling piece) drawn over it, and each frame only the patches where a moving caster is
// or was are copied back from the still map and drawn again. A caster that stops or starts
// moving, appears or goes changes the still map, which is then drawn whole once more.
//
// A scene too large for one map at a useful detail falls back to a square that follows the
// camera, drawn whole whenever it or a caster in it moves.
class ShadowMap {
 public:
  struct Caster {
    const void* key;  // what the caster is (its renderer), to follow it from frame to frame
    Mat4 model;
    const GlMeshes::Range* range;
    Vec3 centre;  // bounding sphere, world space
    float radius;
  };
  // Where the camera is, for a scene too large for one map.
  struct View {
    Vec3 eye;
    Vec3 forward;
    float reach;       // how far from the camera shadows are wanted
    float tan_half_x;  // the view's half-angles
    float tan_half_y;
  };
  struct Stats {
    bool drawn = false;        // anything of the map was drawn this frame
    bool drawn_whole = false;  // the whole of it
    int casters = 0;
    int moving = 0;
    int patches = 0;  // patches drawn again for moving casters
    bool follows_camera = false;
  };

  // A scene whose casters fit this (metres across, seen from the sun) is covered whole.
  static constexpr float kMostSceneExtent = 64.0f;
  // A caster counts as still once it has not moved for this many frames.
  static constexpr uint64_t kStillAfterFrames = 30;

  ShadowMap();
  ~ShadowMap();
  ShadowMap(const ShadowMap&) = delete;
  ShadowMap& operator=(const ShadowMap&) = delete;

  // Brings the map up to date with this frame's casters (those that cast; see-through ones do
  // not) and returns the matrix to sample it with. `program` is the depth-only program with its
  // two matrices' uniform locations. Leaves the shadow map's framebuffer bound.
  const Mat4& update(const std::vector<Caster>& casters, int size, const Vec3& to_sun,
                     const View& view, uint32_t program, int model_uniform,
                     int view_projection_uniform);

  uint32_t texture() const { return live_texture_; }
  const Stats& stats() const { return stats_; }

 private:
  struct Record {
    const void* key;
    Mat4 model;
    uint64_t moved_frame;
    bool operator<(const Record& o) const { return key < o.key; }
  };
  struct Still {
    Mat4 model;
    const GlMeshes::Range* range;
    bool operator==(const Still&) const = default;
  };
  struct Patch {
    int x0, y0, x1, y1;  // texels, x1 and y1 past the end
  };

  void ensure_size(int size);
  void classify(const std::vector<Caster>& casters);
  bool fit_scene(const std::vector<Caster>& casters, const Vec3& to_sun, Mat4& out) const;
  Mat4 follow_camera(const View& view, const Vec3& to_sun) const;
  bool inside_region(const Caster& c) const;
  Patch footprint(const Vec3& centre, float radius) const;
  void begin_depth_pass(uint32_t fbo, uint32_t program, int view_projection_uniform);
  void draw(const Caster& c, int model_uniform);
  void draw_whole(const std::vector<Caster>& casters, int model_uniform);

  int size_ = 0;
  uint32_t live_fbo_ = 0;
  uint32_t live_texture_ = 0;
  uint32_t still_fbo_ = 0;
  uint32_t still_texture_ = 0;
  bool valid_ = false;
  bool follows_camera_ = false;
  Mat4 matrix_{1.0f};
  uint64_t frame_ = 0;

  // Every caster's last placement, sorted by key, and the next frame's being built.
  std::vector<Record> records_;
  std::vector<Record> next_records_;
  // Per caster of this frame, in its order: whether it moves, and whether it moved just now.
  std::vector<uint8_t> moving_;
  std::vector<uint8_t> moved_now_;
  // What the still map was drawn with.
  std::vector<Still> still_;
  std::vector<Still> still_now_;
  // Where last frame's moving casters were on the map, to wipe their old shadows.
  std::vector<Patch> moving_footprints_;
  std::vector<Patch> footprints_now_;
  std::vector<Patch> patches_;
  // Camera-following fallback: what the map was drawn with.
  std::vector<Still> drawn_;
  Stats stats_;
};

}  // namespace engine::window
