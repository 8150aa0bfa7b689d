#include "engine/window/scene_draw.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"

namespace engine::window {
namespace {

// A renderer without a material shows up loudly, so that a content slip is seen at once.
constexpr Vec4 kMissingMaterial{1.0f, 0.0f, 1.0f, 1.0f};
// In a scene too large for one shadow map, shadows cover this much of the view from the camera
// outward (the levels are rooms: it reaches every wall the camera sees).
constexpr float kShadowReach = 12.0f;
// A round primitive whose bounding sphere is less than this many pixels across its radius on
// the screen is drawn with its coarse facets.
constexpr float kCoarseBelowPixels = 40.0f;

// Sunlight, sky light and the fade into the sky are worked out at the corners and blended across
// each triangle: the shapes are boxes, planes and finely rounded primitives, whose faces light
// the same either way, and the software renderer then shades each pixel with one shadow look-up
// and one multiply-add.
const char* const kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
uniform mat4 u_model;
uniform mat3 u_normal_matrix;
uniform mat4 u_view_projection;
uniform mat4 u_light_matrix;
uniform vec4 u_color;
uniform vec3 u_eye;
uniform vec3 u_to_sun;
uniform vec2 u_far_fade;  // distance where fading into the sky starts, and the far clip
uniform vec3 u_sky;
out vec3 v_light;   // where in the shadow map, and the depth to compare, bias taken off
out vec3 v_shade;   // the colour in sky light alone, faded into the sky with distance
out vec3 v_sun;     // what the sun adds where it is not shadowed, faded alike
void main() {
  vec4 world = u_model * vec4(a_position, 1.0);
  vec3 to_eye = u_eye - world.xyz;
  vec3 n = normalize(u_normal_matrix * a_normal);
  // Content meshes are not all wound the same way, and thin props are seen from both sides:
  // light the side that faces the viewer.
  if (dot(n, to_eye) < 0.0) n = -n;
  float diffuse = max(dot(n, u_to_sun), 0.0);
  vec3 ambient = u_color.rgb * mix(vec3(0.32, 0.3, 0.28), vec3(0.5, 0.55, 0.62), 0.5 + 0.5 * n.y);
  float fade = smoothstep(u_far_fade.x, u_far_fade.y, length(to_eye));
  v_shade = mix(ambient, u_sky, fade);
  v_sun = u_color.rgb * vec3(1.0, 0.97, 0.9) * (0.62 * diffuse * (1.0 - fade));
  // The light's projection is orthographic: no division by w. Steeper surfaces need more bias
  // to keep from shadowing themselves.
  v_light = (u_light_matrix * world).xyz * 0.5 + 0.5;
  v_light.z -= 0.0015 + 0.004 * (1.0 - diffuse);
  gl_Position = u_view_projection * world;
}
)";

const char* const kLitFragment = R"(#version 330 core
in vec3 v_light;
in vec3 v_shade;
in vec3 v_sun;
uniform vec4 u_color;
uniform int u_shadows;
uniform sampler2DShadow u_shadow_map;
out vec4 frag_color;

void main() {
  // One look-up: the map's linear filter already blends the four nearest comparisons, which
  // softens the edge for a quarter of the cost of sampling round the point. Past the map's
  // edges its border reads as lit.
  float lit = u_shadows != 0 ? texture(u_shadow_map, v_light) : 1.0;
  frag_color = vec4(v_shade + v_sun * lit, u_color.a);
}
)";

const char* const kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
uniform mat4 u_model;
uniform mat4 u_view_projection;
void main() { gl_Position = u_view_projection * u_model * vec4(a_position, 1.0); }
)";

const char* const kDepthFragment = R"(#version 330 core
void main() {}
)";

uint32_t compile(GLenum kind, const char* source, const char* what) {
  const GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    engine::log_line(std::string("scene drawing: the ") + what +
                     " shader does not compile: " + log);
  }
  return s;
}

uint32_t link(const char* vertex, const char* fragment, const char* what) {
  const GLuint p = glCreateProgram();
  const GLuint vs = compile(GL_VERTEX_SHADER, vertex, what);
  const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, what);
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glBindAttribLocation(p, 0, "a_position");
  glBindAttribLocation(p, 1, "a_normal");
  glLinkProgram(p);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    engine::log_line(std::string("scene drawing: the ") + what + " shaders do not link: " + log);
  }
  return p;
}

// The six planes (inward normals, xyz, and distance, w) of a view-projection's clip volume.
void frustum_planes(const Mat4& m, Vec4 (&planes)[6]) {
  const Vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
  const Vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
  const Vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
  const Vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
  planes[0] = r3 + r0;
  planes[1] = r3 - r0;
  planes[2] = r3 + r1;
  planes[3] = r3 - r1;
  planes[4] = r3 + r2;
  planes[5] = r3 - r2;
  for (Vec4& p : planes) p /= glm::length(Vec3(p));
}

bool sphere_inside(const Vec4 (&planes)[6], const Vec3& centre, float radius) {
  for (const Vec4& p : planes) {
    if (glm::dot(Vec3(p), centre) + p.w < -radius) return false;
  }
  return true;
}

}  // namespace

SceneDrawer::SceneDrawer(World& world) : world_(world) {
  meshes_.upload_all(world.assets());

  lit_.id = link(kLitVertex, kLitFragment, "lit");
  lit_.model = glGetUniformLocation(lit_.id, "u_model");
  lit_.normal_matrix = glGetUniformLocation(lit_.id, "u_normal_matrix");
  lit_.view_projection = glGetUniformLocation(lit_.id, "u_view_projection");
  lit_.light_matrix = glGetUniformLocation(lit_.id, "u_light_matrix");
  lit_.color = glGetUniformLocation(lit_.id, "u_color");
  lit_.eye = glGetUniformLocation(lit_.id, "u_eye");
  lit_.to_sun = glGetUniformLocation(lit_.id, "u_to_sun");
  lit_.shadows = glGetUniformLocation(lit_.id, "u_shadows");
  lit_.shadow_map = glGetUniformLocation(lit_.id, "u_shadow_map");
  lit_.far_fade = glGetUniformLocation(lit_.id, "u_far_fade");
  lit_.sky = glGetUniformLocation(lit_.id, "u_sky");

  depth_.id = link(kDepthVertex, kDepthFragment, "shadow");
  depth_.model = glGetUniformLocation(depth_.id, "u_model");
  depth_.view_projection = glGetUniformLocation(depth_.id, "u_view_projection");

  // Room for a busy scene, so that play does not grow the lists.
  renderers_.reserve(2048);
  items_.reserve(2048);
  solid_.reserve(2048);
  blended_.reserve(256);
  casters_.reserve(2048);
}

SceneDrawer::~SceneDrawer() {
  glDeleteProgram(depth_.id);
  glDeleteProgram(lit_.id);
}

void SceneDrawer::collect(const Vec3& eye, const Vec3& forward) {
  renderers_.clear();
  items_.clear();
  world_.find_all(renderers_);
  for (Renderer* r : renderers_) {
    if (!r->is_drawn()) continue;
    ++stats_.renderers;
    Item item;
    item.renderer = r;
    item.model = r->object().world_matrix();
    item.whole = &meshes_.find(*r->mesh);
    item.centre = Vec3(item.model[3]);
    const float scale =
        std::max({glm::length(Vec3(item.model[0])), glm::length(Vec3(item.model[1])),
                  glm::length(Vec3(item.model[2]))});
    item.radius = item.whole->radius * scale;
    item.depth = glm::dot(item.centre - eye, forward);
    item.mirrored = glm::determinant(glm::mat3(item.model)) < 0.0f;
    // A mesh of several material slots is one item a slot; the first throws the whole shadow.
    const std::vector<GlMeshes::Range>* slots = meshes_.slots(*r->mesh);
    const size_t count = slots ? slots->size() : 1;
    for (size_t slot = 0; slot < count; ++slot) {
      const Material* material = r->material(slot);
      item.color = material ? material->color : kMissingMaterial;
      item.range = slots ? &(*slots)[slot] : item.whole;
      item.blended = item.color.a < 0.999f;
      // A see-through surface (glass, water, a trigger's marker) lets the sun through.
      item.casts = slot == 0 && r->cast_shadows && !item.blended;
      // What the list could not hold without growing is still drawn; it only costs an allocation.
      items_.push_back(item);
    }
  }
}

void SceneDrawer::draw(int width, int height) {
  stats_ = Stats{};
  GLint target = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);

  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);

  Camera* camera = live_camera(world_);
  if (!camera || width <= 0 || height <= 0) {
    glViewport(0, 0, std::max(width, 0), std::max(height, 0));
    glClearColor(kNoCameraColor.r, kNoCameraColor.g, kNoCameraColor.b, kNoCameraColor.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
  stats_.had_camera = true;

  const Object& eye_object = camera->object();
  const Vec3 eye = eye_object.position();
  const Quat turn = eye_object.rotation();
  const Vec3 forward = turn * kForward;
  const float near_clip = std::max(camera->near_clip, 0.001f);
  const float far_clip = std::max(camera->far_clip, near_clip * 2.0f);
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  const float fov = glm::radians(std::clamp(camera->field_of_view, 1.0f, 179.0f));
  // Our axes are x right, y up, z forward (left-handed), so the camera's own placement
  // inverted is the view, and the projection looks down +z.
  const Mat4 view = glm::inverse(glm::translate(Mat4(1.0f), eye) * glm::mat4_cast(turn));
  const Mat4 projection = glm::perspectiveLH_NO(fov, aspect, near_clip, far_clip);
  const Mat4 view_projection = projection * view;

  // Collecting may upload a mesh made since load, which unbinds the vertex array: bind after.
  collect(eye, forward);
  meshes_.bind();

  const Graphics& graphics = world_.platform().graphics;
  stats_.shadows = graphics.shadows;
  const Vec3 to_sun = glm::normalize(kToSun);
  Mat4 light_matrix(1.0f);
  if (graphics.shadows) {
    casters_.clear();
    for (const Item& item : items_) {
      if (item.casts) {
        casters_.push_back({item.renderer, item.model, item.whole, item.centre, item.radius});
      }
    }
    const float tan_y = std::tan(fov * 0.5f);
    const ShadowMap::View view{eye, forward, std::min(far_clip, kShadowReach), tan_y * aspect,
                               tan_y};
    // Quality decides the map's detail; the software renderer pays for every texel.
    light_matrix = shadow_map_.update(casters_, graphics.quality_level >= 3 ? 2048 : 1024, to_sun,
                                      view, depth_.id, depth_.model, depth_.view_projection);
    const ShadowMap::Stats& shadow = shadow_map_.stats();
    stats_.shadow_casters = shadow.casters;
    stats_.shadow_map_drawn = shadow.drawn;
    stats_.shadow_map_drawn_whole = shadow.drawn_whole;
    stats_.shadow_moving = shadow.moving;
  }

  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
  glViewport(0, 0, width, height);
  glClearColor(kSkyColor.r, kSkyColor.g, kSkyColor.b, kSkyColor.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  glUseProgram(lit_.id);
  glUniformMatrix4fv(lit_.view_projection, 1, GL_FALSE, glm::value_ptr(view_projection));
  glUniformMatrix4fv(lit_.light_matrix, 1, GL_FALSE, glm::value_ptr(light_matrix));
  glUniform3fv(lit_.eye, 1, glm::value_ptr(eye));
  glUniform3fv(lit_.to_sun, 1, glm::value_ptr(to_sun));
  glUniform1i(lit_.shadows, graphics.shadows ? 1 : 0);
  glUniform2f(lit_.far_fade, far_clip * 0.8f, far_clip);
  glUniform3f(lit_.sky, kSkyColor.r, kSkyColor.g, kSkyColor.b);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, graphics.shadows ? shadow_map_.texture() : 0);
  glUniform1i(lit_.shadow_map, 0);

  Vec4 planes[6];
  frustum_planes(view_projection, planes);
  blended_.clear();
  // Outward-wound triangles show clockwise on screen: the projection keeps our left-handed
  // axes (x right, y up, z into the screen).
  bool culling = false;
  GLenum front = GL_CW;
  glFrontFace(front);
  // Screen pixels a unit of length covers one unit ahead of the camera.
  const float pixels_per_unit = 0.5f * static_cast<float>(height) / std::tan(fov * 0.5f);
  auto draw_item = [&](const Item& item) {
    const bool cull = item.range->closed;
    if (cull != culling) {
      cull ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
      culling = cull;
    }
    const GLenum want = item.mirrored ? GL_CCW : GL_CW;
    if (cull && want != front) {
      glFrontFace(want);
      front = want;
    }
    const glm::mat3 normal_matrix = glm::transpose(glm::inverse(glm::mat3(item.model)));
    glUniformMatrix4fv(lit_.model, 1, GL_FALSE, glm::value_ptr(item.model));
    glUniformMatrix3fv(lit_.normal_matrix, 1, GL_FALSE, glm::value_ptr(normal_matrix));
    glUniform4fv(lit_.color, 1, glm::value_ptr(item.color));
    // A round thing small on the screen shows no difference between its fine and coarse
    // facets, and the software renderer sets up every triangle.
    const bool small =
        item.depth > item.radius && item.radius * pixels_per_unit < kCoarseBelowPixels * item.depth;
    GlMeshes::draw(*item.range, small);
  };
  // Solid things near to far, so that the depth test spares the shading of what is hidden
  // (the software renderer pays for every shaded pixel); see-through ones far to near after.
  solid_.clear();
  for (const Item& item : items_) {
    if (!sphere_inside(planes, item.centre, item.radius)) continue;
    ++stats_.drawn;
    (item.blended ? blended_ : solid_).push_back(&item);
  }
  std::sort(solid_.begin(), solid_.end(), [](const Item* a, const Item* b) {
    return a->depth - a->radius < b->depth - b->radius;
  });
  for (const Item* item : solid_) draw_item(*item);
  stats_.transparent = static_cast<int>(blended_.size());
  if (!blended_.empty()) {
    std::sort(blended_.begin(), blended_.end(),
              [](const Item* a, const Item* b) { return a->depth > b->depth; });
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const Item* item : blended_) draw_item(*item);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glBindVertexArray(0);
  glUseProgram(0);
}

}  // namespace engine::window
