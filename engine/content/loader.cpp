#include "engine/content/loader.h"

#include "engine/core/world.h"

namespace engine::content {

bool load_content_folder(World&, const std::filesystem::path&, std::string& error) {
  error = "content loader not built yet";
  return false;
}
bool load_scene_file(World&, const std::string&, std::string& error) {
  error = "content loader not built yet";
  return false;
}
Object* build_template(World&, const TemplateAsset&, Object*, std::string& error) {
  error = "content loader not built yet";
  return nullptr;
}

}  // namespace engine::content
