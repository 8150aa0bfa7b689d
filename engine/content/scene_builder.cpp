#include "engine/content/scene_builder.h"

#include <algorithm>
#include <filesystem>

#include "engine/content/field_values.h"
#include "engine/content/json_file.h"
#include "engine/content/messages.h"
#include "engine/content/object_scope.h"
#include "engine/core/world.h"

namespace engine::content {
namespace {

using nlohmann::json;

// Deeper than any level a person writes; it keeps a runaway file from exhausting the stack.
constexpr int kMaxNesting = 100;

const std::vector<std::string_view> kSceneKeys = {"objects"};
const std::vector<std::string_view> kObjectKeys = {"name",       "tag",      "active",
                                                   "position",   "rotation", "scale",
                                                   "components", "children", "persistent"};
const std::vector<std::string_view> kInstanceKeys = {
    "template", "name",       "tag",      "active",    "position",  "rotation",
    "scale",    "components", "children", "overrides", "persistent"};
const std::vector<std::string_view> kOverrideKeys = {"active",   "tag",   "position",
                                                     "rotation", "scale", "components"};

std::string normalised(const std::string& path) {
  return std::filesystem::path(path).lexically_normal().generic_string();
}

std::string joined(const std::string& parent_path, const std::string& name) {
  return parent_path.empty() ? name : parent_path + "/" + name;
}

const json* member(const json& j, const char* key) {
  const auto it = j.find(key);
  return it == j.end() ? nullptr : &*it;
}

Object* child_by_path(Object& root, std::string_view path) {
  Object* at = &root;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    Object* next = nullptr;
    for (Object* ch : at->children()) {
      if (ch->name() == part) {
        next = ch;
        break;
      }
    }
    if (!next) return nullptr;
    at = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return at;
}

}  // namespace

// --- whole files ------------------------------------------------------------------------------

bool SceneBuilder::build_scene(const std::string& file, const json& doc) {
  Scope s;
  s.file = file;
  s.outer = outer_;
  if (!doc.is_object()) {
    return fail(s, "", "expected {\"objects\": [...]} at the top, found " + describe_json(doc));
  }
  if (!check_keys(s, "", doc, kSceneKeys, "scene")) return false;
  if (const json* objects = member(doc, "objects")) {
    if (!objects->is_array()) {
      return fail(s, "objects", "expected an array of objects, found " + describe_json(*objects));
    }
    for (size_t i = 0; i < objects->size(); ++i) {
      const std::string slot = "objects[" + std::to_string(i) + "]";
      if (!build_object((*objects)[i], s, outer_, slot, 0, nullptr)) return false;
    }
  }
  return resolve_pending(s);
}

bool SceneBuilder::build_template(const TemplateAsset& tmpl) {
  Scope s;
  s.file = tmpl.path;
  s.is_template = true;
  s.outer = outer_;
  template_stack_ = {normalised(tmpl.path)};
  Object* root = nullptr;
  if (!build_object(*tmpl.root, s, outer_, "the top object", 0, &root)) return false;
  if (!resolve_pending(s)) return false;
  if (s.persistent_root.value_or(false)) {
    if (outer_) {
      return fail(s, where_object(s, *root),
                  "persistent: only a root can survive scene loads, and this instance is being "
                  "made under " +
                      in_quotes(outer_->name()));
    }
    persistent_.push_back(root);
  }
  return true;
}

void SceneBuilder::commit() {
  for (auto& [field, value] : static_values_) field->set(nullptr, value);
  for (Object* o : persistent_) world_.dont_destroy_on_load(*o);
}

void SceneBuilder::discard() {
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) world_.discard_detached(**it);
  roots_.clear();
  persistent_.clear();
  static_values_.clear();
}

// --- objects ----------------------------------------------------------------------------------

bool SceneBuilder::build_object(const json& j, Scope& s, Object* parent, const std::string& slot,
                                int depth, Object** out) {
  if (depth > kMaxNesting) {
    return fail(s, slot,
                "objects and templates nested more than " + std::to_string(kMaxNesting) + " deep");
  }
  if (!j.is_object()) {
    return fail(s, slot,
                "expected an object such as {\"name\": \"Door\"}, found " + describe_json(j));
  }
  if (j.contains("template")) return build_instance(j, s, parent, slot, depth, out);
  const json* name_json = member(j, "name");
  if (!name_json) return fail(s, slot, "\"name\" is missing (every object needs one)");
  std::string name;
  if (!read_name(s, slot, *name_json, name)) return false;
  const std::string parent_path = parent && parent != s.outer ? path_in(s, *parent) : "";
  if (!check_keys(s, "object " + in_quotes(joined(parent_path, name)), j, kObjectKeys, "object")) {
    return false;
  }

  Object& o = world_.create_object_detached(name, parent);
  note_created(s, o, parent);
  const std::string where = where_object(s, o);
  if (!apply_placement(s, where, j, o)) return false;
  if (const json* p = member(j, "persistent")) {
    if (!p->is_boolean()) {
      return fail(s, where, "persistent: expected true or false, found " + describe_json(*p));
    }
    if (!set_persistent(s, o, p->get<bool>(), where, "")) return false;
  }
  if (!build_contents(j, s, o, where, depth)) return false;
  if (out) *out = &o;
  return true;
}

bool SceneBuilder::build_instance(const json& j, Scope& s, Object* parent, const std::string& slot,
                                  int depth, Object** out) {
  const json& path_json = j["template"];
  if (!path_json.is_string() || path_json.get_ref<const std::string&>().empty()) {
    return fail(s, slot,
                "template: expected a path such as \"templates/rat.json\", found " +
                    describe_json(path_json));
  }
  const std::string& path = path_json.get_ref<const std::string&>();
  std::string rename;
  if (const json* name_json = member(j, "name")) {
    if (!read_name(s, slot, *name_json, rename)) return false;
  }
  const std::string parent_path = parent && parent != s.outer ? path_in(s, *parent) : "";
  const std::string early_where =
      rename.empty() ? slot : "object " + in_quotes(joined(parent_path, rename));
  if (!check_keys(s, early_where, j, kInstanceKeys, "template instance")) return false;

  const std::string key = normalised(path);
  if (const auto it = std::find(template_stack_.begin(), template_stack_.end(), key);
      it != template_stack_.end()) {
    std::string chain;
    for (auto c = it; c != template_stack_.end(); ++c) chain += *c + " -> ";
    return fail(s, early_where,
                "template " + in_quotes(path) + " includes itself (" + chain + key + ")");
  }
  if (depth > kMaxNesting) {
    return fail(s, early_where,
                "templates nested more than " + std::to_string(kMaxNesting) + " deep");
  }

  Scope ts;
  ts.file = path;
  ts.is_template = true;
  ts.outer = parent;
  ts.includer = &s;
  ts.instance_path = joined(parent_path, rename.empty() ? path : rename);
  std::string why;
  bool malformed = false;
  const TemplateAsset* tmpl = load_content_template(world_.assets(), path, why, malformed);
  if (!tmpl) {
    if (malformed) {
      error_ = why + context(ts);
      return false;
    }
    // The cache words a missing file as `template "x" not found`.
    return fail(s, early_where, why.rfind("template ", 0) == 0 ? why : "template: " + why);
  }
  if (rename.empty()) {
    if (const json* n = tmpl->root->is_object() ? member(*tmpl->root, "name") : nullptr;
        n && n->is_string()) {
      ts.instance_path = joined(parent_path, n->get<std::string>());
    }
  }

  template_stack_.push_back(key);
  Object* root = nullptr;
  if (!build_object(*tmpl->root, ts, parent, "the top object", depth + 1, &root)) return false;
  if (!resolve_pending(ts)) return false;
  template_stack_.pop_back();

  // From here on the instance's own keys apply; they were written in `s` and resolve there.
  if (!rename.empty()) root->set_name(rename);
  if (parent == s.outer) s.tops.push_back(root);
  const std::string where = where_object(s, *root);
  if (!apply_placement(s, where, j, *root)) return false;
  std::optional<bool> persistent = ts.persistent_root;
  std::string reason;
  if (const json* p = member(j, "persistent")) {
    if (!p->is_boolean()) {
      return fail(s, where, "persistent: expected true or false, found " + describe_json(*p));
    }
    persistent = p->get<bool>();
  } else if (persistent.value_or(false)) {
    reason =
        " (" + path + " marks its root persistent; set \"persistent\": false on this instance)";
  }
  if (persistent && !set_persistent(s, *root, *persistent, where, reason)) return false;
  if (const json* overrides = member(j, "overrides")) {
    if (!apply_overrides(*overrides, s, *root, path)) return false;
  }
  if (!build_contents(j, s, *root, where, depth)) return false;
  if (out) *out = root;
  return true;
}

bool SceneBuilder::build_contents(const json& j, Scope& s, Object& o, const std::string& where,
                                  int depth) {
  if (const json* components = member(j, "components")) {
    if (!components->is_array()) {
      return fail(s, where, "components: expected an array, found " + describe_json(*components));
    }
    for (size_t i = 0; i < components->size(); ++i) {
      const std::string slot = where + ": components[" + std::to_string(i) + "]";
      if (!build_component((*components)[i], s, o, slot)) return false;
    }
  }
  if (const json* children = member(j, "children")) {
    if (!children->is_array()) {
      return fail(s, where, "children: expected an array, found " + describe_json(*children));
    }
    for (size_t i = 0; i < children->size(); ++i) {
      const std::string slot = where + ": children[" + std::to_string(i) + "]";
      if (!build_object((*children)[i], s, &o, slot, depth + 1, nullptr)) return false;
    }
  }
  return true;
}

bool SceneBuilder::apply_overrides(const json& overrides, Scope& s, Object& root,
                                   const std::string& template_path) {
  const std::string root_where = where_object(s, root);
  if (!overrides.is_object()) {
    return fail(s, root_where,
                "overrides: expected {\"path/inside\": {...}}, found " + describe_json(overrides));
  }
  for (const auto& [path, change] : overrides.items()) {
    if (is_comment_key(path)) continue;
    Object* target = child_by_path(root, path);
    if (!target) {
      return fail(s, root_where,
                  "overrides: no object " + in_quotes(path) + " in the instance of " +
                      template_path +
                      " (paths start below its root; \"\" is the "
                      "root)");
    }
    const std::string where = where_object(s, *target);
    if (!change.is_object()) {
      return fail(s, where, "override: expected an object, found " + describe_json(change));
    }
    if (!check_keys(s, where, change, kOverrideKeys, "override")) return false;
    if (!apply_placement(s, where, change, *target)) return false;
    const json* components = member(change, "components");
    if (!components) continue;
    if (!components->is_object()) {
      return fail(s, where,
                  "override: components: expected {\"Type\": {\"field\": value}}, found " +
                      describe_json(*components));
    }
    for (const auto& [type_name, fields] : components->items()) {
      if (is_comment_key(type_name)) continue;
      const TypeInfo* type = world_.registry().find(type_name);
      if (!type) return fail(s, where, "override: unknown component type " + in_quotes(type_name));
      Component* c = nullptr;
      for (const auto& existing : target->components()) {
        if (existing->type() == type) {
          c = existing.get();
          break;
        }
      }
      if (!c) {
        return fail(s, where,
                    "override: the object has no " + type_name + " component to override");
      }
      if (!fields.is_object()) {
        return fail(s, where,
                    "override: " + type_name + ": expected {\"field\": value}, found " +
                        describe_json(fields));
      }
      for (const auto& [key, value] : fields.items()) {
        if (is_comment_key(key)) continue;
        if (!set_component_key(s, *target, *c, *type, key, value)) return false;
      }
    }
  }
  return true;
}

bool SceneBuilder::apply_placement(const Scope& s, const std::string& where, const json& j,
                                   Object& o) {
  if (const json* tag = member(j, "tag")) {
    if (!tag->is_string())
      return fail(s, where, "tag: expected a string, found " + describe_json(*tag));
    o.set_tag(tag->get<std::string>());
  }
  if (const json* active = member(j, "active")) {
    if (!active->is_boolean()) {
      return fail(s, where, "active: expected true or false, found " + describe_json(*active));
    }
    o.set_active(active->get<bool>());
  }
  Vec3 v;
  if (const json* position = member(j, "position")) {
    if (!vec3_from_json(*position, v)) {
      return fail(s, where, "position: expected [x, y, z], found " + describe_json(*position));
    }
    o.set_local_position(v);
  }
  if (const json* rotation = member(j, "rotation")) {
    if (!vec3_from_json(*rotation, v)) {
      return fail(s, where,
                  "rotation: expected [x, y, z] in degrees, found " + describe_json(*rotation));
    }
    o.set_local_rotation(quat_from_euler(v));
  }
  if (const json* scale = member(j, "scale")) {
    float uniform = 0.0f;
    if (float_from_json(*scale, uniform)) {
      v = Vec3(uniform);
    } else if (!vec3_from_json(*scale, v)) {
      return fail(s, where,
                  "scale: expected [x, y, z] or a number, found " + describe_json(*scale));
    }
    o.set_local_scale(v);
  }
  return true;
}

bool SceneBuilder::set_persistent(Scope& s, Object& o, bool persistent, const std::string& where,
                                  const std::string& reason) {
  if (o.parent() != s.outer) {
    if (!persistent) return true;
    return fail(s, where, "persistent: only a top-level object can survive scene loads" + reason);
  }
  if (s.is_template) {
    // Whether a template's root survives depends on where the instance is placed.
    s.persistent_root = persistent;
    return true;
  }
  std::erase(persistent_, &o);
  if (persistent) persistent_.push_back(&o);
  return true;
}

bool SceneBuilder::read_name(const Scope& s, const std::string& where, const json& name,
                             std::string& out) {
  if (!name.is_string() || name.get_ref<const std::string&>().empty()) {
    return fail(s, where, "name: expected a non-empty string, found " + describe_json(name));
  }
  out = name.get<std::string>();
  if (out.find('/') != std::string::npos) {
    return fail(s, where,
                "name: " + in_quotes(out) + " contains '/', which separates names in paths");
  }
  return true;
}

void SceneBuilder::note_created(Scope& s, Object& o, Object* parent) {
  // Everything made lies under these roots, so discarding them discards it all.
  if (parent == outer_) roots_.push_back(&o);
  if (parent == s.outer) s.tops.push_back(&o);
}

// --- components and fields ------------------------------------------------------------------

bool SceneBuilder::build_component(const json& j, Scope& s, Object& o, const std::string& slot) {
  if (!j.is_object()) {
    return fail(s, slot, "expected {\"type\": ...}, found " + describe_json(j));
  }
  const json* type_json = member(j, "type");
  if (!type_json) return fail(s, slot, "\"type\" is missing");
  if (!type_json->is_string()) {
    return fail(s, slot,
                "type: expected a component type name, found " + describe_json(*type_json));
  }
  const std::string& type_name = type_json->get_ref<const std::string&>();
  const TypeInfo* type = world_.registry().find(type_name);
  if (!type) {
    std::vector<std::string_view> names;
    const auto all = world_.registry().all();
    for (const TypeInfo* t : all) names.push_back(t->name);
    return fail(s, where_object(s, o),
                "unknown component type " + in_quotes(type_name) + did_you_mean(type_name, names));
  }
  Component* c = world_.add_component(o, *type);
  if (!c) {
    return fail(s, where_object(s, o),
                "component type " + in_quotes(type_name) + " cannot be made from content");
  }
  for (const auto& [key, value] : j.items()) {
    if (key == "type" || is_comment_key(key)) continue;
    if (!set_component_key(s, o, *c, *type, key, value)) return false;
  }
  return true;
}

bool SceneBuilder::set_component_key(Scope& s, Object& o, Component& c, const TypeInfo& type,
                                     const std::string& key, const json& value) {
  const std::string where = where_object(s, o);
  const std::string label = type.name + "." + key;
  if (key == "enabled") {
    if (!value.is_boolean()) {
      return fail(s, where, label + ": expected true or false, found " + describe_json(value));
    }
    c.set_enabled(value.get<bool>());
    return true;
  }
  const FieldInfo* field = type.field(key);
  if (!field) {
    std::vector<std::string_view> names = {"enabled"};
    for (const auto& f : type.fields) names.push_back(f.name);
    return fail(
        s, where,
        label + ": " + type.name + " has no field " + in_quotes(key) + did_you_mean(key, names));
  }
  if (field_refers_to_objects(*field)) {
    s.pending.push_back({&c, field, &value});
    return true;
  }
  Value v;
  std::string why;
  if (!field_value_from_json(world_, *field, value, nullptr, label, v, why)) {
    return fail(s, where, why);
  }
  assign(*field, c, std::move(v));
  return true;
}

bool SceneBuilder::resolve_pending(Scope& s) {
  const ObjectScope objects(s.tops);
  for (const PendingField& p : s.pending) {
    const std::string label = p.component->type()->name + "." + p.field->name;
    Value v;
    std::string why;
    if (!field_value_from_json(world_, *p.field, *p.value, &objects, label, v, why)) {
      return fail(s, where_object(s, p.component->object()), why);
    }
    assign(*p.field, *p.component, std::move(v));
  }
  s.pending.clear();
  return true;
}

void SceneBuilder::assign(const FieldInfo& field, Component& c, Value value) {
  // A class-wide value changes the whole program, so it waits until the build has succeeded.
  if (field.is_static) {
    static_values_.emplace_back(&field, std::move(value));
  } else {
    field.set(&c, value);
  }
}

// --- messages ---------------------------------------------------------------------------------

bool SceneBuilder::check_keys(const Scope& s, const std::string& where, const json& j,
                              const std::vector<std::string_view>& allowed, const char* what) {
  for (const auto& [key, value] : j.items()) {
    if (is_comment_key(key) || std::find(allowed.begin(), allowed.end(), key) != allowed.end()) {
      continue;
    }
    std::string hint = did_you_mean(key, allowed);
    if (hint.empty() && std::string_view(what) == "object" && key == "overrides") {
      hint = " (overrides belong to a template instance)";
    }
    return fail(
        s, where,
        "unknown key " + in_quotes(key) + " in " + (what[0] == 'o' ? "an " : "a ") + what + hint);
  }
  return true;
}

bool SceneBuilder::fail(const Scope& s, const std::string& where, const std::string& what) {
  error_ = s.file + ": " + (where.empty() ? "" : where + ": ") + what + context(s);
  return false;
}

std::string SceneBuilder::path_in(const Scope& s, const Object& o) const {
  std::vector<const Object*> chain;
  for (const Object* p = &o; p && p != s.outer; p = p->parent()) chain.push_back(p);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!out.empty()) out += '/';
    out += (*it)->name();
  }
  return out;
}

std::string SceneBuilder::where_object(const Scope& s, const Object& o) const {
  return "object " + in_quotes(path_in(s, o));
}

std::string SceneBuilder::context(const Scope& s) {
  std::string out;
  for (const Scope* p = &s; p->includer; p = p->includer) {
    out += (out.empty() ? " (in instance " : ", in instance ") + in_quotes(p->instance_path) +
           " of " + p->includer->file;
  }
  return out.empty() ? out : out + ")";
}

}  // namespace engine::content
