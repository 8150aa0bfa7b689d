/*
 * Brings content into a World in three sizes: a folder's shared assets, a whole scene, or one
 * template tree. Scenes and templates take the same route: a SceneBuilder makes detached objects,
 * then commit() applies what reaches beyond them, or discard() removes them after the error text
 * has been copied. Scene roots are entered here, while a template root goes back to the caller
 * still detached.
 */
#include "engine/content/loader.h"

#include "engine/content/content_folder.h"
#include "engine/content/json_file.h"
#include "engine/content/scene_builder.h"
#include "engine/core/world.h"

namespace engine::content {

bool load_content_folder(World& world, const std::filesystem::path& root, std::string& error) {
  world.assets().set_root(root);
  ContentFolder folder;
  // The lists below are handed over only after the folder has read without a fault. The root set
  // above stays changed even when this fails.
  if (!read_content_folder(world.assets(), folder, error)) return false;
  Assets& assets = world.assets();
  for (Material& m : folder.materials) assets.add_material(std::move(m));
  for (AnimationClip& c : folder.clips) assets.add_clip(std::move(c));
  for (Sound& s : folder.sounds) assets.add_sound(std::move(s));
  for (Mesh& m : folder.meshes) assets.add_mesh(std::move(m));
  for (PhysicsMaterial& m : folder.physics_materials) assets.add_physics_material(std::move(m));
  world.set_scene_list(std::move(folder.scenes));
  return true;
}

bool load_scene_file(World& world, const std::string& relative_path, std::string& error) {
  nlohmann::json doc;
  if (!read_content_json(world.assets(), relative_path, doc, error)) return false;
  SceneBuilder builder(world, nullptr);
  if (!builder.build_scene(relative_path, doc)) {
    error = builder.error();
    builder.discard();
    return false;
  }
  // Static field values and persistence must be in place before the first OnLoad runs.
  builder.commit();
  // Roots enter one by one in file order, so an OnLoad sees every object of the scene built,
  // and those of earlier roots already loaded.
  std::vector<Handle<Object>> roots(builder.roots().begin(), builder.roots().end());
  // OnLoad code may destroy a root still waiting its turn; its handle then yields null and is
  // skipped.
  for (const Handle<Object>& root : roots) {
    if (Object* o = root.get()) world.enter_scene(*o);
  }
  return true;
}

Object* build_template(World& world, const TemplateAsset& tmpl, Object* parent,
                       std::string& error) {
  SceneBuilder builder(world, parent);
  if (!builder.build_template(tmpl)) {
    error = builder.error();
    builder.discard();
    return nullptr;
  }
  builder.commit();
  return builder.roots().front();
}

}  // namespace engine::content
