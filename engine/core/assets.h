#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

// Content that components refer to by name or path. Assets live as long as the program: a
// component may keep a plain pointer to one.

enum class AssetKind { Template, Material, AnimationClip, Sound, Mesh, PhysicsMaterial };

// Only the content loader reads the tree, so the JSON library stays out of every other file that
// sees an asset (it is the slowest header of the build).
struct TemplateAsset {
  std::string path;                            // relative to the content folder
  std::shared_ptr<const nlohmann::json> root;  // the object tree as written
};

struct Material {
  std::string name;
  Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
};

enum class WrapMode { Once, Loop };

struct AnimationClip {
  std::string name;
  float length = 1.0f;
  WrapMode wrap = WrapMode::Once;
};

struct Sound {
  std::string name;
  std::string file;    // a WAV file in the content folder, or empty when a recipe is given
  std::string recipe;  // a small synthesis recipe, e.g. "tone 440 0.2"
  float length = 0.0f;
};

struct Mesh {
  std::string name;
  std::string primitive;  // "box", "sphere", "capsule", "cylinder", or empty for a triangle mesh
  std::vector<Vec3> vertices;
  std::vector<uint32_t> indices;
  // How many indices each material slot of a renderer draws, in slot order; empty when all the
  // triangles take the first material.
  std::vector<uint32_t> slots;
};

// How a collider's surface behaves in contacts; the values a collider takes when a component
// hands it this material (Collider::friction and Collider::bounciness).
struct PhysicsMaterial {
  std::string name;
  float friction = 0.6f;
  float bounciness = 0.0f;
};

const char* asset_kind_name(AssetKind kind);

// The asset database of one content folder. Lookups return null for unknown names; the
// content loader turns that into an error naming the file and field.
class Assets {
 public:
  void set_root(std::filesystem::path content_root) { root_ = std::move(content_root); }
  const std::filesystem::path& root() const { return root_; }

  const Material* material(std::string_view name) const { return find(materials_, name); }
  const AnimationClip* clip(std::string_view name) const { return find(clips_, name); }
  const Sound* sound(std::string_view name) const { return find(sounds_, name); }
  const Mesh* mesh(std::string_view name) const { return find(meshes_, name); }
  const PhysicsMaterial* physics_material(std::string_view name) const {
    return find(physics_materials_, name);
  }
  const void* find_any(AssetKind kind, std::string_view name) const;
  // Every mesh, for a drawer that uploads them all at load.
  template <class F>
  void for_each_mesh(F&& f) const {
    for (const auto& entry : meshes_) f(*entry.second);
  }
  // In name order. Sound output decodes every clip at load rather than on its first play.
  template <class F>
  void for_each_sound(F&& f) const {
    for (const auto& entry : sounds_) f(*entry.second);
  }

  Material& add_material(Material m) { return add(materials_, std::move(m)); }
  AnimationClip& add_clip(AnimationClip c) { return add(clips_, std::move(c)); }
  Sound& add_sound(Sound s) { return add(sounds_, std::move(s)); }
  Mesh& add_mesh(Mesh m) { return add(meshes_, std::move(m)); }
  PhysicsMaterial& add_physics_material(PhysicsMaterial m) {
    return add(physics_materials_, std::move(m));
  }

  // Templates are read from disk on first use and kept. Returns null (and sets `error`) when
  // the path leaves the content folder, the file is missing or its JSON is malformed.
  const TemplateAsset* load_template(std::string_view path, std::string* error = nullptr);
  void add_template(std::string path, nlohmann::json root);

  // Resolves a content-relative path, refusing one that climbs out of the content folder.
  bool resolve_path(std::string_view relative, std::filesystem::path& out,
                    std::string& error) const;

 private:
  template <class T>
  static const T* find(const std::map<std::string, std::unique_ptr<T>, std::less<>>& m,
                       std::string_view name) {
    auto it = m.find(name);
    return it == m.end() ? nullptr : it->second.get();
  }
  template <class T>
  static T& add(std::map<std::string, std::unique_ptr<T>, std::less<>>& m, T value) {
    auto& slot = m[value.name];
    slot = std::make_unique<T>(std::move(value));
    return *slot;
  }

  std::filesystem::path root_;
  std::map<std::string, std::unique_ptr<Material>, std::less<>> materials_;
  std::map<std::string, std::unique_ptr<AnimationClip>, std::less<>> clips_;
  std::map<std::string, std::unique_ptr<Sound>, std::less<>> sounds_;
  std::map<std::string, std::unique_ptr<Mesh>, std::less<>> meshes_;
  std::map<std::string, std::unique_ptr<PhysicsMaterial>, std::less<>> physics_materials_;
  std::map<std::string, std::unique_ptr<TemplateAsset>, std::less<>> templates_;
};

}  // namespace engine
