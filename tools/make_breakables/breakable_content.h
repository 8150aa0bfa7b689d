#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace breakables {

// Where the generated files go, relative to the content folder: a prop "barrel" is
// templates/destruction/barrel.json with its groups and cargo in templates/destruction/barrel/,
// and its meshes in the shared meshes.json under names that start with "destruction/barrel/".
// That folder and those names belong to the generator: a file there or an entry by such a name
// that it does not write again is stale and is removed. Everything else is kept.
inline constexpr const char* kTemplateFolder = "templates/destruction";
inline constexpr const char* kMeshFile = "meshes.json";
inline constexpr const char* kMeshPrefix = "destruction/";

struct Family;

struct GeneratedContent {
  // Relative path -> file text, for every template.
  std::map<std::string, std::string> files;
  // Mesh name -> {"vertices": ..., "indices": ..., "slots": ...}, in the order they were made.
  nlohmann::ordered_json meshes = nlohmann::ordered_json::object();
  // The template folders (relative to the content folder) and the mesh name prefixes that these
  // props own.
  std::vector<std::string> folders;
  std::vector<std::string> mesh_prefixes;
};

// The templates of these props, with the shared break effect and blast that they use, in
// memory. The same bytes every time.
GeneratedContent generate_content(const std::vector<Family>& families);
// Everything the tool writes when run without a mesh: the barrel, the cube and the egg.
GeneratedContent generate_breakables();

// The text of meshes.json with the generated meshes in place of any earlier ones by a name that
// starts with one of `prefixes`: entries of other owners keep their values and order. `existing`
// is the current file's text, empty when there is none. False with a message when that text is
// not a JSON object.
bool merge_meshes(const std::string& existing, const nlohmann::ordered_json& meshes,
                  const std::vector<std::string>& prefixes, std::string& merged,
                  std::string& error);

// Writes the templates and merges the meshes into the content folder `root`, and removes stale
// files from the props' folders. False with a message naming the file on a fault.
bool write_breakables(const GeneratedContent& content, const std::filesystem::path& root,
                      std::string& error);

}  // namespace breakables
