#pragma once

#include <filesystem>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace breakables {

// Where the generated files go, relative to the content folder. The template folder belongs
// to the generator: a file there that it does not write is stale and is removed. Meshes go into
// the shared meshes.json under names that start with kMeshPrefix; other entries are kept.
inline constexpr const char* kTemplateFolder = "templates/destruction";
inline constexpr const char* kMeshFile = "meshes.json";
inline constexpr const char* kMeshPrefix = "destruction/";

struct GeneratedContent {
  // Relative path -> file text, for every template.
  std::map<std::string, std::string> files;
  // Mesh name -> {"vertices": ..., "indices": ...}, in the order they were made.
  nlohmann::ordered_json meshes = nlohmann::ordered_json::object();
};

// Everything the generator writes, in memory. The same bytes every time.
GeneratedContent generate_breakables();

// The text of meshes.json with the generated meshes in place of any earlier ones: entries of
// other owners keep their values and order. `existing` is the current file's text, empty when
// there is none. False with a message when that text is not a JSON object.
bool merge_meshes(const std::string& existing, const nlohmann::ordered_json& meshes,
                  std::string& merged, std::string& error);

// Writes the templates and merges the meshes into the content folder `root`, and removes stale
// files from the template folder. False with a message naming the file on a fault.
bool write_breakables(const GeneratedContent& content, const std::filesystem::path& root,
                      std::string& error);

}  // namespace breakables
