#include "engine/content/content_check.h"

#include <algorithm>
#include <set>

#include "engine/content/content_folder.h"
#include "engine/content/json_file.h"
#include "engine/content/messages.h"
#include "engine/content/scene_builder.h"
#include "engine/core/world.h"

namespace engine::content {
namespace {

std::string normalised(const std::string& path) {
  return std::filesystem::path(path).lexically_normal().generic_string();
}

// Collects the faults of every build, each once: a broken template placed by twelve levels is
// one fault to mend, so it is reported with the first instance that met it.
class Findings {
 public:
  explicit Findings(CheckReport& report) : report_(report) {}

  void add(const std::string& message) {
    if (seen_.insert(without_context(message)).second) report_.errors.push_back(message);
  }
  void add_all(const std::vector<std::string>& messages) {
    for (const std::string& m : messages) add(m);
  }

 private:
  // The loader words where an instance came from as a trailing " (in instance ...)".
  static std::string without_context(const std::string& message) {
    const size_t at = message.find(" (in instance ");
    return at == std::string::npos ? message : message.substr(0, at);
  }

  CheckReport& report_;
  std::set<std::string> seen_;
};

}  // namespace

CheckReport check_content(Registry& registry, const std::filesystem::path& root,
                          const std::vector<ExtraCheck>& extra) {
  CheckReport report;
  Findings findings(report);
  World world(registry);
  Assets& assets = world.assets();
  assets.set_root(root);

  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) {
    findings.add("content folder " + in_quotes(root.string()) +
                 (std::filesystem::exists(root, ec) ? ": is a file, not a folder" : ": not found"));
    return report;
  }
  std::vector<std::string> shared;
  ContentFolder folder;
  check_content_folder(assets, folder, shared);
  findings.add_all(shared);
  for (Material& m : folder.materials) assets.add_material(std::move(m));
  for (AnimationClip& c : folder.clips) assets.add_clip(std::move(c));
  for (Sound& s : folder.sounds) assets.add_sound(std::move(s));
  for (Mesh& m : folder.meshes) assets.add_mesh(std::move(m));
  for (PhysicsMaterial& m : folder.physics_materials) assets.add_physics_material(std::move(m));
  for (const ExtraCheck& check : extra) {
    std::vector<std::string> found;
    check(assets, found);
    findings.add_all(found);
  }

  std::set<std::string> built;  // normalised template paths already checked
  std::vector<const TemplateAsset*> named;
  auto note = [&](const SceneBuilder& b) {
    for (const std::string& path : b.instanced_templates()) built.insert(path);
    named.insert(named.end(), b.named_templates().begin(), b.named_templates().end());
  };

  std::set<std::string> scenes;
  for (const SceneEntry& entry : folder.scenes) {
    if (!scenes.insert(normalised(entry.path)).second) continue;
    ++report.scenes;
    nlohmann::json doc;
    std::string error;
    if (!read_content_json(assets, entry.path, doc, error)) {
      findings.add(error);
      continue;
    }
    SceneBuilder builder(world, nullptr);
    builder.keep_going();
    builder.build_scene(entry.path, doc);
    findings.add_all(builder.errors());
    note(builder);
    builder.discard();
  }

  // Templates that fields name are made by code during play; each is built once here on its
  // own, as World::instantiate would build it, unless a scene already placed it.
  while (!named.empty()) {
    const TemplateAsset* tmpl = named.back();
    named.pop_back();
    if (!built.insert(normalised(tmpl->path)).second) continue;
    SceneBuilder builder(world, nullptr);
    builder.keep_going();
    builder.build_template(*tmpl);
    findings.add_all(builder.errors());
    note(builder);
    builder.discard();
  }
  report.templates = static_cast<int>(built.size());
  return report;
}

}  // namespace engine::content
