#pragma once

#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/world.h"

namespace engine::content {

// Everything the shared files of a content folder declare, read in full before any of it
// reaches the world, so that a broken folder changes nothing.
struct ContentFolder {
  std::vector<Material> materials;
  std::vector<AnimationClip> clips;
  std::vector<Sound> sounds;
  std::vector<Mesh> meshes;  // the built-in primitives first
  std::vector<PhysicsMaterial> physics_materials;
  std::vector<SceneEntry> scenes;
};

// Reads build.json (required) and materials.json, clips.json, sounds.json, meshes.json and
// physics_materials.json (each optional) from the folder `assets` is rooted at.
bool read_content_folder(const Assets& assets, ContentFolder& out, std::string& error);

// The same, going on past faults: every fault found is added to `errors`, and `out` holds the
// entries that were sound (so that the scenes can still be checked against them).
void check_content_folder(const Assets& assets, ContentFolder& out,
                          std::vector<std::string>& errors);

}  // namespace engine::content
