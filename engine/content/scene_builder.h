#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/registry.h"
#include "engine/core/value.h"

namespace engine {
class Component;
class Object;
class World;
struct TemplateAsset;
}  // namespace engine

namespace engine::content {

// Builds the objects of one scene file or of one template, detached from the scene, with every
// field set and every reference resolved. Nothing here runs game code: the caller either
// commits and lets the roots enter the scene, or discards the whole build.
class SceneBuilder {
 public:
  // The built top objects go under `outer` (null: they are roots of the world).
  SceneBuilder(World& world, Object* outer) : world_(world), outer_(outer) {}

  // `doc` is the parsed scene file `file`: {"objects": [...]}.
  bool build_scene(const std::string& file, const nlohmann::json& doc);
  bool build_template(const TemplateAsset& tmpl);

  // After a build that succeeded: sets the class-wide fields the content wrote and marks the
  // persistent roots. Call before the roots enter the scene.
  void commit();
  // After a build that failed: deletes every object it made.
  void discard();

  // Goes on past a fault to find every fault of the file, as the up-front content check does;
  // a load stops at the first. Either way nothing of a failed build may be committed.
  void keep_going() { keep_going_ = true; }

  // The top objects in file order (a template build has exactly one).
  const std::vector<Object*>& roots() const { return roots_; }
  // The first fault, and every fault found (one line each).
  const std::string& error() const { return error_; }
  const std::vector<std::string>& errors() const { return errors_; }
  // Normalised paths of the templates built as instances, and the templates that fields name
  // (to be made later by code): what a check of this build has already seen and has still to see.
  const std::vector<std::string>& instanced_templates() const { return instanced_; }
  const std::vector<const TemplateAsset*>& named_templates() const { return named_templates_; }

 private:
  // A field whose value names objects, set once every object of its file exists.
  struct PendingField {
    Component* component;
    const FieldInfo* field;
    const nlohmann::json* value;
  };
  // What one file (the scene, or one template instance in it) built and still has to resolve.
  struct Scope {
    std::string file;
    bool is_template = false;
    Object* outer = nullptr;    // the parent of this file's top objects
    std::vector<Object*> tops;  // what references written in this file are looked up in
    std::vector<PendingField> pending;
    const Scope* includer = nullptr;      // the file that made this template instance
    std::string instance_path;            // where the instance stands in the includer
    std::optional<bool> persistent_root;  // a template root's own "persistent"
  };

  bool build_object(const nlohmann::json& j, Scope& s, Object* parent, const std::string& slot,
                    int depth, Object** out);
  bool build_instance(const nlohmann::json& j, Scope& s, Object* parent, const std::string& slot,
                      int depth, Object** out);
  // The "components" and "children" of an object or of an instance's top object.
  bool build_contents(const nlohmann::json& j, Scope& s, Object& o, const std::string& where,
                      int depth);
  bool build_component(const nlohmann::json& j, Scope& s, Object& o, const std::string& slot);
  bool apply_overrides(const nlohmann::json& overrides, Scope& s, Object& root,
                       const std::string& template_path);
  bool apply_override(Scope& s, Object& root, const std::string& template_path,
                      const std::string& path, const nlohmann::json& change);
  bool set_component_key(Scope& s, Object& o, Component& c, const TypeInfo& type,
                         const std::string& key, const nlohmann::json& value);
  bool apply_placement(const Scope& s, const std::string& where, const nlohmann::json& j,
                       Object& o);
  bool set_persistent(Scope& s, Object& o, bool persistent, const std::string& where,
                      const std::string& reason);
  bool read_name(const Scope& s, const std::string& where, const nlohmann::json& name,
                 std::string& out);
  bool check_keys(const Scope& s, const std::string& where, const nlohmann::json& j,
                  const std::vector<std::string_view>& allowed, const char* what);
  bool resolve_pending(Scope& s);
  void assign(const FieldInfo& field, Component& c, Value value);
  void note_created(Scope& s, Object& o, Object* parent);

  bool fail(const Scope& s, const std::string& where, const std::string& what);
  void record(std::string message);
  std::string path_in(const Scope& s, const Object& o) const;
  std::string where_object(const Scope& s, const Object& o) const;
  static std::string context(const Scope& s);

  World& world_;
  Object* outer_;
  std::vector<Object*> roots_;
  std::vector<Object*> persistent_;
  std::vector<std::pair<const FieldInfo*, Value>> static_values_;
  std::vector<std::string> template_stack_;  // normalised paths of the templates being built
  std::vector<std::string> instanced_;
  std::vector<const TemplateAsset*> named_templates_;
  bool keep_going_ = false;
  std::string error_;
  std::vector<std::string> errors_;
};

}  // namespace engine::content
