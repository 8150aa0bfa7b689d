#include "engine/window/shadow_map.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <limits>

namespace engine::window {
namespace {

// Room round the casters, in metres: across, so that a caster at the edge still throws its
// shadow, and along the light.
constexpr float kSceneMargin = 1.0f;
// Casters behind the followed square (toward the sun) still throw shadows into it.
constexpr float kFollowDepthMargin = 25.0f;
// Texels round a moving caster's patch: the filtered look-up reads the neighbours.
constexpr int kPatchMargin = 3;
constexpr uint64_t kNever = 0;

Vec3 up_for(const Vec3& to_sun) {
  return std::abs(to_sun.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
}

// How much the map's matrix scales a length along its x (and y) and along its depth: the light's
// turn keeps lengths, the square's projection scales them.
float across_scale(const Mat4& m) {
  return glm::length(Vec3(m[0][0], m[1][0], m[2][0]));
}
float depth_scale(const Mat4& m) {
  return glm::length(Vec3(m[0][2], m[1][2], m[2][2]));
}

}  // namespace

ShadowMap::ShadowMap() {
  // Room for a busy scene, so that play does not grow the lists.
  records_.reserve(2048);
  next_records_.reserve(2048);
  moving_.reserve(2048);
  moved_now_.reserve(2048);
  still_.reserve(2048);
  still_now_.reserve(2048);
  drawn_.reserve(2048);
  moving_footprints_.reserve(64);
  footprints_now_.reserve(64);
  patches_.reserve(128);
}

ShadowMap::~ShadowMap() {
  if (live_texture_) glDeleteTextures(1, &live_texture_);
  if (still_texture_) glDeleteTextures(1, &still_texture_);
  if (live_fbo_) glDeleteFramebuffers(1, &live_fbo_);
  if (still_fbo_) glDeleteFramebuffers(1, &still_fbo_);
}

void ShadowMap::ensure_size(int size) {
  if (size_ == size) return;
  valid_ = false;
  auto make = [size](uint32_t& fbo, uint32_t& texture, bool compare) {
    if (!fbo) glGenFramebuffers(1, &fbo);
    if (!texture) glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Sixteen bits resolve under a millimetre over the scene's depth from the sun, far finer
    // than the bias, and halve what the software renderer clears, tests and copies per texel.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, compare ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, compare ? GL_LINEAR : GL_NEAREST);
    // Outside the map nothing is shadowed: the border is as far from the sun as the map goes.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const float far[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, far);
    if (compare) {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
  };
  make(live_fbo_, live_texture_, true);
  make(still_fbo_, still_texture_, false);
  size_ = size;
}

void ShadowMap::classify(const std::vector<Caster>& casters) {
  next_records_.clear();
  moving_.assign(casters.size(), 0);
  moved_now_.assign(casters.size(), 0);
  for (size_t i = 0; i < casters.size(); ++i) {
    const Caster& c = casters[i];
    const Record probe{c.key, {}, 0};
    const auto it = std::lower_bound(records_.begin(), records_.end(), probe);
    const bool known = it != records_.end() && it->key == c.key;
    const bool moved = known && it->model != c.model;
    // One new to the scene counts as still until it moves.
    const uint64_t moved_frame = moved ? frame_ : (known ? it->moved_frame : kNever);
    moved_now_[i] = moved;
    moving_[i] = moved_frame != kNever && frame_ - moved_frame < kStillAfterFrames;
    next_records_.push_back({c.key, c.model, moved_frame});
  }
  std::sort(next_records_.begin(), next_records_.end());
  records_.swap(next_records_);
}

bool ShadowMap::fit_scene(const std::vector<Caster>& casters, const Vec3& to_sun, Mat4& out) const {
  const Mat4 light_view = glm::lookAt(Vec3(0.0f), -to_sun, up_for(to_sun));
  Vec3 lo(std::numeric_limits<float>::max());
  Vec3 hi(-std::numeric_limits<float>::max());
  for (const Caster& c : casters) {
    const Vec3 p = Vec3(light_view * Vec4(c.centre, 1.0f));
    lo = glm::min(lo, p - Vec3(c.radius));
    hi = glm::max(hi, p + Vec3(c.radius));
  }
  if (casters.empty()) {
    lo = Vec3(-1.0f);
    hi = Vec3(1.0f);
  }
  const float extent = std::max(hi.x - lo.x, hi.y - lo.y) + 2.0f * kSceneMargin;
  if (!(extent <= kMostSceneExtent)) return false;
  const Vec2 mid = 0.5f * Vec2(lo.x + hi.x, lo.y + hi.y);
  const float half = 0.5f * extent;
  const Mat4 projection = glm::ortho(mid.x - half, mid.x + half, mid.y - half, mid.y + half,
                                     -hi.z - kSceneMargin, -lo.z + kSceneMargin);
  out = projection * light_view;
  return true;
}

Mat4 ShadowMap::follow_camera(const View& view, const Vec3& to_sun) const {
  const float radius = view.reach * std::sqrt(0.25f + view.tan_half_x * view.tan_half_x +
                                              view.tan_half_y * view.tan_half_y) +
                       1.0f;
  const Vec3 centre = view.eye + view.forward * (view.reach * 0.5f);
  const Mat4 light_view = glm::lookAt(Vec3(0.0f), -to_sun, up_for(to_sun));
  // Moves in whole texels, so that shadow edges stand still while the camera moves.
  const float texel = 2.0f * radius / static_cast<float>(size_);
  Vec3 c = Vec3(light_view * Vec4(centre, 1.0f));
  c.x = std::floor(c.x / texel) * texel;
  c.y = std::floor(c.y / texel) * texel;
  const Mat4 projection = glm::ortho(c.x - radius, c.x + radius, c.y - radius, c.y + radius,
                                     -c.z - radius - kFollowDepthMargin, -c.z + radius);
  return projection * light_view;
}

bool ShadowMap::inside_region(const Caster& c) const {
  const Vec4 p = matrix_ * Vec4(c.centre, 1.0f);
  const float r = c.radius * across_scale(matrix_);
  const float rz = c.radius * depth_scale(matrix_);
  return std::abs(p.x) + r <= 1.0f && std::abs(p.y) + r <= 1.0f && std::abs(p.z) + rz <= 1.0f;
}

ShadowMap::Patch ShadowMap::footprint(const Vec3& centre, float radius) const {
  const Vec4 p = matrix_ * Vec4(centre, 1.0f);
  const float texels = 0.5f * static_cast<float>(size_);
  const float x = (p.x * 0.5f + 0.5f) * static_cast<float>(size_);
  const float y = (p.y * 0.5f + 0.5f) * static_cast<float>(size_);
  const float r = radius * across_scale(matrix_) * texels + static_cast<float>(kPatchMargin);
  auto clamp = [this](float v) { return std::clamp(static_cast<int>(v), 0, size_); };
  return {clamp(std::floor(x - r)), clamp(std::floor(y - r)), clamp(std::ceil(x + r)),
          clamp(std::ceil(y + r))};
}

void ShadowMap::begin_depth_pass(uint32_t fbo, uint32_t program, int view_projection_uniform) {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(0, 0, size_, size_);
  glUseProgram(program);
  glUniformMatrix4fv(view_projection_uniform, 1, GL_FALSE, glm::value_ptr(matrix_));
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.5f, 4.0f);
}

void ShadowMap::draw(const Caster& c, int model_uniform) {
  // A closed shape's faces turned from the sun lie behind its sunlit ones and never decide the
  // map, yet the software renderer pays a depth test for each of their texels: skip them. The
  // light's matrices keep the usual right-handed axes, so outward faces show counter-clockwise,
  // and a mirrored caster turns that over.
  if (c.range->closed) {
    glEnable(GL_CULL_FACE);
    glFrontFace(glm::determinant(glm::mat3(c.model)) < 0.0f ? GL_CW : GL_CCW);
  } else {
    glDisable(GL_CULL_FACE);
  }
  glUniformMatrix4fv(model_uniform, 1, GL_FALSE, glm::value_ptr(c.model));
  // The map's texels are coarser than a round primitive's coarse facets.
  GlMeshes::draw(*c.range, true);
}

void ShadowMap::draw_whole(const std::vector<Caster>& casters, int model_uniform) {
  for (size_t i = 0; i < casters.size(); ++i) {
    if (!moving_[i]) draw(casters[i], model_uniform);
  }
}

const Mat4& ShadowMap::update(const std::vector<Caster>& casters, int size, const Vec3& to_sun,
                              const View& view, uint32_t program, int model_uniform,
                              int view_projection_uniform) {
  ++frame_;
  stats_ = Stats{};
  stats_.casters = static_cast<int>(casters.size());
  ensure_size(size);
  classify(casters);

  still_now_.clear();
  bool escaped = false;
  for (size_t i = 0; i < casters.size(); ++i) {
    if (!moving_[i]) {
      still_now_.push_back({casters[i].model, casters[i].range});
    } else {
      ++stats_.moving;
      escaped = escaped || !inside_region(casters[i]);
    }
  }
  const bool whole = !valid_ || follows_camera_ || escaped || still_now_ != still_;

  Mat4 fitted;
  if (whole && !fit_scene(casters, to_sun, fitted)) {
    // Too large to cover at once: the square round the camera, drawn whole when it changes.
    follows_camera_ = true;
    stats_.follows_camera = true;
    const Mat4 m = follow_camera(view, to_sun);
    still_now_.clear();
    for (const Caster& c : casters) still_now_.push_back({c.model, c.range});
    if (valid_ && m == matrix_ && still_now_ == drawn_) return matrix_;
    matrix_ = m;
    drawn_.swap(still_now_);
    valid_ = true;
    stats_.drawn = stats_.drawn_whole = true;
    begin_depth_pass(live_fbo_, program, view_projection_uniform);
    glClear(GL_DEPTH_BUFFER_BIT);
    for (const Caster& c : casters) draw(c, model_uniform);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glDisable(GL_POLYGON_OFFSET_FILL);
    return matrix_;
  }

  footprints_now_.clear();
  if (whole) {
    follows_camera_ = false;
    matrix_ = fitted;
    for (size_t i = 0; i < casters.size(); ++i) {
      if (moving_[i]) footprints_now_.push_back(footprint(casters[i].centre, casters[i].radius));
    }
    still_.swap(still_now_);
    valid_ = true;
    stats_.drawn = stats_.drawn_whole = true;
    begin_depth_pass(still_fbo_, program, view_projection_uniform);
    glClear(GL_DEPTH_BUFFER_BIT);
    draw_whole(casters, model_uniform);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, still_fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, live_fbo_);
    glBlitFramebuffer(0, 0, size_, size_, 0, 0, size_, size_, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    begin_depth_pass(live_fbo_, program, view_projection_uniform);
    for (size_t i = 0; i < casters.size(); ++i) {
      if (moving_[i]) draw(casters[i], model_uniform);
    }
  } else {
    bool any_moved = false;
    for (size_t i = 0; i < casters.size(); ++i) {
      if (!moving_[i]) continue;
      any_moved = any_moved || moved_now_[i];
      footprints_now_.push_back(footprint(casters[i].centre, casters[i].radius));
    }
    const bool same_places =
        footprints_now_.size() == moving_footprints_.size() &&
        std::equal(footprints_now_.begin(), footprints_now_.end(), moving_footprints_.begin(),
                   [](const Patch& a, const Patch& b) {
                     return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
                   });
    if (!any_moved && same_places) {
      moving_footprints_.swap(footprints_now_);
      return matrix_;
    }
    // Where a moving caster is and where one was: each such patch gets the still map's depth
    // back, then every moving caster drawn into it.
    patches_.clear();
    for (const Patch& p : moving_footprints_) patches_.push_back(p);
    for (const Patch& p : footprints_now_) patches_.push_back(p);
    for (bool merged = true; merged;) {
      merged = false;
      for (size_t i = 0; i < patches_.size() && !merged; ++i) {
        for (size_t j = i + 1; j < patches_.size(); ++j) {
          const Patch a = patches_[i];
          const Patch b = patches_[j];
          if (!(a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1)) continue;
          patches_[i] = {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
                         std::max(a.y1, b.y1)};
          patches_[j] = patches_.back();
          patches_.pop_back();
          merged = true;
          break;
        }
      }
    }
    stats_.drawn = true;
    stats_.patches = static_cast<int>(patches_.size());
    for (const Patch& p : patches_) {
      if (p.x1 <= p.x0 || p.y1 <= p.y0) continue;
      glDisable(GL_SCISSOR_TEST);  // a blit keeps to the scissor box
      glBindFramebuffer(GL_READ_FRAMEBUFFER, still_fbo_);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, live_fbo_);
      glBlitFramebuffer(p.x0, p.y0, p.x1, p.y1, p.x0, p.y0, p.x1, p.y1, GL_DEPTH_BUFFER_BIT,
                        GL_NEAREST);
      begin_depth_pass(live_fbo_, program, view_projection_uniform);
      glEnable(GL_SCISSOR_TEST);
      glScissor(p.x0, p.y0, p.x1 - p.x0, p.y1 - p.y0);
      for (size_t i = 0; i < casters.size(); ++i) {
        if (moving_[i]) draw(casters[i], model_uniform);
      }
    }
    glDisable(GL_SCISSOR_TEST);
  }
  moving_footprints_.swap(footprints_now_);
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glDisable(GL_POLYGON_OFFSET_FILL);
  return matrix_;
}

}  // namespace engine::window
