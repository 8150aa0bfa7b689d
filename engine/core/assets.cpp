/*
 * Looks up loaded assets by kind and name, and turns content-relative paths into absolute ones
 * confined to the content folder. A template is the one kind read from disk here: load_template
 * checks its cache, then resolves, opens and parses the file, and stores the tree only when every
 * step has succeeded.
 */
#include "engine/core/assets.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace engine {

const char* asset_kind_name(AssetKind kind) {
  switch (kind) {
    case AssetKind::Template:
      return "template";
    case AssetKind::Material:
      return "material";
    case AssetKind::AnimationClip:
      return "clip";
    case AssetKind::Sound:
      return "sound";
    case AssetKind::Mesh:
      return "mesh";
    case AssetKind::PhysicsMaterial:
      return "physics material";
  }
  return "asset";
}

const void* Assets::find_any(AssetKind kind, std::string_view name) const {
  switch (kind) {
    case AssetKind::Material:
      return material(name);
    case AssetKind::AnimationClip:
      return clip(name);
    case AssetKind::Sound:
      return sound(name);
    case AssetKind::Mesh:
      return mesh(name);
    case AssetKind::PhysicsMaterial:
      return physics_material(name);
    case AssetKind::Template:
      // The cast is needed because a first lookup may read the file and add it to the cache. The
      // reason for a failure is lost here; call load_template directly to get it.
      return const_cast<Assets*>(this)->load_template(name);
  }
  return nullptr;
}

bool Assets::resolve_path(std::string_view relative, std::filesystem::path& out,
                          std::string& error) const {
  namespace fs = std::filesystem;
  const fs::path rel(relative);
  if (rel.empty() || rel.is_absolute()) {
    error = "path \"" + std::string(relative) + "\" must be relative to the content folder";
    return false;
  }
  std::error_code ec;
  const fs::path base = fs::weakly_canonical(root_, ec);
  // Collapses ".." before the comparison and accepts a path whose tail does not exist, so a
  // missing file is left for the caller to notice.
  const fs::path full = fs::weakly_canonical(base / rel, ec);
  if (ec) {
    error = "path \"" + std::string(relative) + "\" cannot be resolved: " + ec.message();
    return false;
  }
  // Compare component by component: a plain string prefix would let "content2/x" pass.
  auto b = base.begin();
  auto f = full.begin();
  for (; b != base.end(); ++b, ++f) {
    if (f == full.end() || *b != *f) {
      error = "path \"" + std::string(relative) + "\" leaves the content folder";
      return false;
    }
  }
  out = full;
  return true;
}

const TemplateAsset* Assets::load_template(std::string_view path, std::string* error) {
  // Keys are the path as spelled, so "a.json" and "./a.json" become two assets. A hit skips the
  // disk and leaves `error` untouched.
  if (auto it = templates_.find(path); it != templates_.end()) return it->second.get();
  std::string err;
  std::filesystem::path full;
  if (!resolve_path(path, full, err)) {
    if (error) *error = err;
    return nullptr;
  }
  std::ifstream in(full);
  if (!in) {
    if (error) *error = "template \"" + std::string(path) + "\" not found";
    return nullptr;
  }
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json root;
  try {
    root = nlohmann::json::parse(text.str());
  } catch (const nlohmann::json::exception& e) {
    if (error) *error = "malformed JSON: " + std::string(e.what());
    return nullptr;
  }
  auto asset = std::make_unique<TemplateAsset>();
  asset->path = std::string(path);
  asset->root = std::make_shared<const nlohmann::json>(std::move(root));
  // Taken before the move empties `asset`; the object itself stays where it is on the heap.
  auto* raw = asset.get();
  templates_.emplace(std::string(path), std::move(asset));
  return raw;
}

void Assets::add_template(std::string path, nlohmann::json root) {
  auto asset = std::make_unique<TemplateAsset>();
  asset->path = path;
  asset->root = std::make_shared<const nlohmann::json>(std::move(root));
  // Replaces an entry of the same spelling, and load_template then finds this tree without needing
  // a file.
  templates_[path] = std::move(asset);
}

}  // namespace engine
