#pragma once

#include <filesystem>
#include <string>

namespace engine {
class World;
class Object;
struct TemplateAsset;
}  // namespace engine

// The files these read are described for their writers in docs/content.md.
namespace engine::content {

// Reads the content folder's shared files into the world: the asset lists (materials, clips,
// sounds, meshes) and the build list. False with one error line's text in `error` on a fault.
bool load_content_folder(World& world, const std::filesystem::path& root, std::string& error);

// Builds a scene file's objects into the world and lets them enter the scene (OnLoad runs).
// On a fault nothing of the scene is left in the world.
bool load_scene_file(World& world, const std::string& relative_path, std::string& error);

// Builds a template's object tree, detached from the scene (the caller places it and lets it
// enter). Null on a fault, with nothing left behind.
Object* build_template(World& world, const TemplateAsset& tmpl, Object* parent, std::string& error);

}  // namespace engine::content
