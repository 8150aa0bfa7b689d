/*
 * Turns parsed scene or template JSON into detached objects, recursing through children and
 * through templates that include templates. A Scope stands for one file being built, so names
 * resolve among that file's own objects; fields that refer to objects wait in it until
 * resolve_pending runs. Roots, persistent objects and static field values gather in the builder
 * until the caller picks commit() or discard(). Faults are recorded with their place, and
 * keep_going_ decides whether building stops at a fault or goes on to collect more.
 */
#include "engine/content/scene_builder.h"

#include <algorithm>
#include <filesystem>
#include <limits>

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

// check_keys accepts these names and comment keys, and refuses the rest. A key that the build
// functions learn to read must be added here too, or files using it are rejected before it is
// read.
const std::vector<std::string_view> kSceneKeys = {"objects"};
const std::vector<std::string_view> kObjectKeys = {"name",       "tag",      "active",
                                                   "position",   "rotation", "scale",
                                                   "components", "children", "persistent"};
const std::vector<std::string_view> kInstanceKeys = {
    "template", "name",       "tag",      "active",    "position",  "rotation",
    "scale",    "components", "children", "overrides", "persistent"};
// An override changes an object that the template already made, so it cannot rename it, give it
// children or make it persistent.
const std::vector<std::string_view> kOverrideKeys = {"active",   "tag",   "position",
                                                     "rotation", "scale", "components"};

// An object's position and angles share the limit of every vector field; a scale of 0 or less
// collapses or mirrors the object and its colliders, which no level means.
const FieldRange kPlacementRange{-kCoordinateLimit, kCoordinateLimit, false};
const FieldRange kScaleRange{0.0, std::numeric_limits<double>::infinity(), true};

// Gives different spellings of one path the same key, so "templates/./rat.json" equals
// "templates/rat.json" in the search for templates that include themselves. It works on the text
// alone and does not look at the disk.
std::string normalised(const std::string& path) {
  return std::filesystem::path(path).lexically_normal().generic_string();
}

std::string joined(const std::string& parent_path, const std::string& name) {
  return parent_path.empty() ? name : parent_path + "/" + name;
}

// Null when the key is absent. The pointer leads into `j`, so it is good only while that document
// lives unchanged.
const json* member(const json& j, const char* key) {
  const auto it = j.find(key);
  return it == j.end() ? nullptr : &*it;
}

// An empty path is the root itself, and "A/B" is child B of the root's child A. Unlike
// ObjectScope::find, the first part is not searched for at depth, and among siblings of one name
// the first is taken.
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
      // With keep_going_ a failed object does not end the loop, so the result has to come from
      // errors_ at the end.
      if (!build_object((*objects)[i], s, outer_, slot, 0, nullptr) && !keep_going_) return false;
    }
  }
  // The references are resolved first, so with keep_going_ bad ones are reported beside earlier
  // faults before errors_ decides the result.
  return resolve_pending(s) && errors_.empty();
}

bool SceneBuilder::build_template(const TemplateAsset& tmpl) {
  Scope s;
  s.file = tmpl.path;
  s.is_template = true;
  s.outer = outer_;
  // The stack starts with this template itself, so an instance of it anywhere inside is caught as
  // a cycle.
  template_stack_ = {normalised(tmpl.path)};
  Object* root = nullptr;
  if (!build_object(*tmpl.root, s, outer_, "the top object", 0, &root) && !keep_going_) {
    return false;
  }
  // With keep_going_ a failure can come before any object was made, for instance when the name is
  // missing.
  if (!root) return false;
  if (!resolve_pending(s)) return false;
  if (!errors_.empty()) return false;
  // build_object only noted the mark in the Scope. Here the placement is known: with no outer
  // parent the root can persist, otherwise the mark is an error.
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

// Applies the effects that reach beyond the built objects, so it must be called only after a
// successful build. Static fields belong to no component, hence the null; they are set in build
// order, so the last value for a field wins.
void SceneBuilder::commit() {
  for (auto& [field, value] : static_values_) field->set(nullptr, value);
  for (Object* o : persistent_) world_.dont_destroy_on_load(*o);
}

// Undoes a failed build. Roots go in reverse order of creation, and the waiting static values are
// dropped without having been set.
void SceneBuilder::discard() {
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) world_.discard_detached(**it);
  roots_.clear();
  persistent_.clear();
  static_values_.clear();
}

// --- objects ----------------------------------------------------------------------------------

bool SceneBuilder::build_object(const json& j, Scope& s, Object* parent, const std::string& slot,
                                int depth, Object** out) {
  // Top objects have depth 0, and both a child and a template's root add one, so depth 100 still
  // builds and 101 is refused. This bounds the recursion even when the nesting is spread over
  // several files.
  if (depth > kMaxNesting) {
    return fail(s, slot,
                "objects and templates nested more than " + std::to_string(kMaxNesting) + " deep");
  }
  if (!j.is_object()) {
    return fail(s, slot,
                "expected an object such as {\"name\": \"Door\"}, found " + describe_json(j));
  }
  // This comes before the name check because an instance may leave its name to the template.
  if (j.contains("template")) return build_instance(j, s, parent, slot, depth, out);
  const json* name_json = member(j, "name");
  if (!name_json) return fail(s, slot, "\"name\" is missing (every object needs one)");
  std::string name;
  if (!read_name(s, slot, *name_json, name)) return false;
  // The path starts below the Scope's outer parent, so messages show what the file itself wrote
  // and not where the result is being placed.
  const std::string parent_path = parent && parent != s.outer ? path_in(s, *parent) : "";
  if (!check_keys(s, "object " + in_quotes(joined(parent_path, name)), j, kObjectKeys, "object")) {
    return false;
  }

  Object& o = world_.create_object_detached(name, parent);
  // Must directly follow creation: from here on discard() can reach the object, whichever later
  // step fails.
  note_created(s, o, parent);
  // Set before the contents are built, so a caller that keeps going has the object even when this
  // function returns false.
  if (out) *out = &o;
  const std::string where = where_object(s, o);
  bool ok = apply_placement(s, where, j, o);
  if (!ok && !keep_going_) return false;
  if (const json* p = member(j, "persistent")) {
    if (!p->is_boolean()) {
      ok = fail(s, where, "persistent: expected true or false, found " + describe_json(*p));
    } else if (!set_persistent(s, o, p->get<bool>(), where, "")) {
      ok = false;
    }
    if (!ok && !keep_going_) return false;
  }
  // build_contents stands first so that it runs even when `ok` is already false; swapping the
  // operands would hide faults in components and children.
  return build_contents(j, s, o, where, depth) && ok;
}

bool SceneBuilder::build_instance(const json& j, Scope& s, Object* parent, const std::string& slot,
                                  int depth, Object** out) {
  // Indexing a const json needs the key to exist; build_object has checked that before calling.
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
  // Only templates still being built are on the stack, so using one twice side by side is allowed.
  // If a.json includes b.json and that includes a.json, the chain reads "a.json -> b.json ->
  // a.json".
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

  // The template gets a Scope of its own: its names cannot reach objects of the including file,
  // and its paths begin at its own root because `outer` is the instance's parent. `includer`
  // points at a Scope on the caller's stack, which outlives this one.
  Scope ts;
  ts.file = path;
  ts.is_template = true;
  ts.outer = parent;
  ts.includer = &s;
  // The root's own name is not known until the template has loaded, so the file path stands in for
  // it in messages up to then.
  ts.instance_path = joined(parent_path, rename.empty() ? path : rename);
  std::string why;
  bool malformed = false;
  const TemplateAsset* tmpl = load_content_template(world_.assets(), path, why, malformed);
  if (!tmpl) {
    if (malformed) {
      // `why` already starts with the template's file, line and column, so it is recorded
      // directly; fail() would put the including file in front.
      record(why + context(ts));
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
  instanced_.push_back(key);
  Object* root = nullptr;
  bool ok = build_object(*tmpl->root, ts, parent, "the top object", depth + 1, &root);
  // The template's references must resolve before the instance is renamed or given more children.
  // They use the root's name as the template wrote it, and must not find objects added by the
  // including file.
  if (ok || keep_going_) ok = resolve_pending(ts) && ok;
  template_stack_.pop_back();
  // A root that exists despite faults is kept under keep_going_, so that the instance's own keys
  // are checked as well.
  if (!root || (!ok && !keep_going_)) return false;

  // From here on the instance's own keys apply; they were written in `s` and resolve there.
  if (!rename.empty()) root->set_name(rename);
  // note_created listed the root among the template's tops only. It must also be a top of the
  // including file, or that file's references could not find it.
  if (parent == s.outer) s.tops.push_back(root);
  if (out) *out = root;
  const std::string where = where_object(s, *root);
  // Applied after the template's own values, so a key written on the instance replaces them and an
  // absent key leaves them as they are.
  ok = apply_placement(s, where, j, *root) && ok;
  if (!ok && !keep_going_) return false;
  // The instance's own key beats the mark on the template's root. An empty optional means neither
  // file spoke, and then nothing is set.
  std::optional<bool> persistent = ts.persistent_root;
  std::string reason;
  if (const json* p = member(j, "persistent")) {
    if (!p->is_boolean()) {
      ok = fail(s, where, "persistent: expected true or false, found " + describe_json(*p));
      if (!keep_going_) return false;
    } else {
      persistent = p->get<bool>();
    }
  } else if (persistent.value_or(false)) {
    // The mark was written in another file, so the error has to say where it came from and how to
    // turn it off here.
    reason =
        " (" + path + " marks its root persistent; set \"persistent\": false on this instance)";
  }
  if (persistent && !set_persistent(s, *root, *persistent, where, reason)) {
    ok = false;
    if (!keep_going_) return false;
  }
  if (const json* overrides = member(j, "overrides")) {
    ok = apply_overrides(*overrides, s, *root, path) && ok;
    if (!ok && !keep_going_) return false;
  }
  // These components and children are added to those the template made; changing an existing
  // component takes an override.
  return build_contents(j, s, *root, where, depth) && ok;
}

// Components come before children, each in array order. Both plain objects and instances end here,
// and the depth grows by one for each level of children.
bool SceneBuilder::build_contents(const json& j, Scope& s, Object& o, const std::string& where,
                                  int depth) {
  bool ok = true;
  if (const json* components = member(j, "components")) {
    if (!components->is_array()) {
      return fail(s, where, "components: expected an array, found " + describe_json(*components));
    }
    for (size_t i = 0; i < components->size(); ++i) {
      const std::string slot = where + ": components[" + std::to_string(i) + "]";
      if (!build_component((*components)[i], s, o, slot)) {
        ok = false;
        if (!keep_going_) return false;
      }
    }
  }
  if (const json* children = member(j, "children")) {
    if (!children->is_array()) {
      return fail(s, where, "children: expected an array, found " + describe_json(*children));
    }
    for (size_t i = 0; i < children->size(); ++i) {
      const std::string slot = where + ": children[" + std::to_string(i) + "]";
      if (!build_object((*children)[i], s, &o, slot, depth + 1, nullptr)) {
        ok = false;
        if (!keep_going_) return false;
      }
    }
  }
  return ok;
}

bool SceneBuilder::apply_overrides(const json& overrides, Scope& s, Object& root,
                                   const std::string& template_path) {
  const std::string root_where = where_object(s, root);
  if (!overrides.is_object()) {
    return fail(s, root_where,
                "overrides: expected {\"path/inside\": {...}}, found " + describe_json(overrides));
  }
  bool ok = true;
  for (const auto& [path, change] : overrides.items()) {
    if (is_comment_key(path)) continue;
    if (!apply_override(s, root, template_path, path, change)) {
      ok = false;
      if (!keep_going_) return false;
    }
  }
  return ok;
}

bool SceneBuilder::apply_override(Scope& s, Object& root, const std::string& template_path,
                                  const std::string& path, const json& change) {
  // The path is looked up after the template has been built and the root renamed. Renaming does
  // not matter to it, since the root's name is not part of the path.
  Object* target = child_by_path(root, path);
  if (!target) {
    return fail(s, where_object(s, root),
                "overrides: no object " + in_quotes(path) + " in the instance of " + template_path +
                    " (paths start below its root; \"\" is the root)");
  }
  const std::string where = where_object(s, *target);
  if (!change.is_object()) {
    return fail(s, where, "override: expected an object, found " + describe_json(change));
  }
  if (!check_keys(s, where, change, kOverrideKeys, "override")) return false;
  bool ok = apply_placement(s, where, change, *target);
  if (!ok && !keep_going_) return false;
  const json* components = member(change, "components");
  if (!components) return ok;
  if (!components->is_object()) {
    return fail(s, where,
                "override: components: expected {\"Type\": {\"field\": value}}, found " +
                    describe_json(*components));
  }
  for (const auto& [type_name, fields] : components->items()) {
    if (is_comment_key(type_name)) continue;
    const TypeInfo* type = world_.registry().find(type_name);
    Component* c = nullptr;
    if (type) {
      for (const auto& existing : target->components()) {
        // The type must be exactly the same, and the first such component is taken; a second one
        // of that type on the object cannot be reached by an override.
        if (existing->type() == type) {
          c = existing.get();
          break;
        }
      }
    }
    if (!type) {
      ok = fail(s, where, "override: unknown component type " + in_quotes(type_name));
    } else if (!c) {
      ok = fail(s, where, "override: the object has no " + type_name + " component to override");
    } else if (!fields.is_object()) {
      ok = fail(s, where,
                "override: " + type_name + ": expected {\"field\": value}, found " +
                    describe_json(fields));
    } else {
      for (const auto& [key, value] : fields.items()) {
        if (is_comment_key(key)) continue;
        // `s` is the file that wrote the override, so an object reference here is looked up among
        // that file's objects. The template's own references are already set by now, so this later
        // value replaces them.
        if (!set_component_key(s, *target, *c, *type, key, value)) {
          ok = false;
          if (!keep_going_) return false;
        }
      }
    }
    if (!ok && !keep_going_) return false;
  }
  return ok;
}

// Shared by objects, instances and overrides. Absent keys change nothing, and a bad value leaves
// its property as it was while the remaining keys are still checked, so one call can record
// several faults.
bool SceneBuilder::apply_placement(const Scope& s, const std::string& where, const json& j,
                                   Object& o) {
  bool ok = true;
  if (const json* tag = member(j, "tag")) {
    if (!tag->is_string()) {
      ok = fail(s, where, "tag: expected a string, found " + describe_json(*tag));
    } else {
      o.set_tag(tag->get<std::string>());
    }
  }
  if (const json* active = member(j, "active")) {
    if (!active->is_boolean()) {
      ok = fail(s, where, "active: expected true or false, found " + describe_json(*active));
    } else {
      o.set_active(active->get<bool>());
    }
  }
  Vec3 v;
  if (const json* position = member(j, "position")) {
    if (!vec3_from_json(*position, v)) {
      ok = fail(s, where, "position: expected [x, y, z], found " + describe_json(*position));
    } else if (!in_range(v, kPlacementRange)) {
      ok = fail(s, where,
                "position: expected [x, y, z] with each " + kPlacementRange.describe() +
                    ", found " + describe_json(*position));
    } else {
      o.set_local_position(v);
    }
  }
  if (const json* rotation = member(j, "rotation")) {
    if (!vec3_from_json(*rotation, v)) {
      ok = fail(s, where,
                "rotation: expected [x, y, z] in degrees, found " + describe_json(*rotation));
    } else if (!in_range(v, kPlacementRange)) {
      ok = fail(s, where,
                "rotation: expected [x, y, z] in degrees with each " + kPlacementRange.describe() +
                    ", found " + describe_json(*rotation));
    } else {
      o.set_local_rotation(quat_from_euler(v));
    }
  }
  if (const json* scale = member(j, "scale")) {
    float uniform = 0.0f;
    bool read = true;
    // A single number scales all axes alike: 2 becomes (2, 2, 2). `read` keeps a value that could
    // not be parsed from being range checked or applied, as `v` may still hold the rotation.
    if (float_from_json(*scale, uniform)) {
      v = Vec3(uniform);
    } else if (!vec3_from_json(*scale, v)) {
      read = false;
      ok = fail(s, where, "scale: expected [x, y, z] or a number, found " + describe_json(*scale));
    }
    if (read && !in_range(v, kScaleRange)) {
      read = false;
      ok = fail(s, where,
                "scale: expected [x, y, z] or a number, each " + kScaleRange.describe() +
                    ", found " + describe_json(*scale));
    }
    if (read) o.set_local_scale(v);
  }
  return ok;
}

bool SceneBuilder::set_persistent(Scope& s, Object& o, bool persistent, const std::string& where,
                                  const std::string& reason) {
  // Below the top level, false merely states what already holds and is accepted, while true is an
  // error.
  if (o.parent() != s.outer) {
    if (!persistent) return true;
    return fail(s, where, "persistent: only a top-level object can survive scene loads" + reason);
  }
  // An including file that is itself a template stores the mark in its own Scope, so it travels
  // outwards until a scene or build_template decides it.
  if (s.is_template) {
    // Whether a template's root survives depends on where the instance is placed.
    s.persistent_root = persistent;
    return true;
  }
  // Erasing first keeps an object in the list at most once and lets a later false take back an
  // earlier true.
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
  // A name such as "A/B" could never be found by a reference, because the path would be read as
  // child B of A.
  if (out.find('/') != std::string::npos) {
    return fail(s, where,
                "name: " + in_quotes(out) + " contains '/', which separates names in paths");
  }
  return true;
}

void SceneBuilder::note_created(Scope& s, Object& o, Object* parent) {
  // Everything made lies under these roots, so discarding them discards it all.
  if (parent == outer_) roots_.push_back(&o);
  // The two parents differ inside an instance: the root of a template placed under a scene object
  // is a top of the template's Scope, but it is not one of roots_.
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
  // Added before its fields are read, so a bad field leaves a partly filled component behind until
  // discard() removes the tree.
  Component* c = world_.add_component(o, *type);
  if (!c) {
    return fail(s, where_object(s, o),
                "component type " + in_quotes(type_name) + " cannot be made from content");
  }
  bool ok = true;
  // nlohmann::json keeps object keys sorted, so fields are set in alphabetical order and not in
  // the order written. A setter must not count on another key having been applied first.
  for (const auto& [key, value] : j.items()) {
    if (key == "type" || is_comment_key(key)) continue;
    if (!set_component_key(s, o, *c, *type, key, value)) {
      ok = false;
      if (!keep_going_) return false;
    }
  }
  return ok;
}

bool SceneBuilder::set_component_key(Scope& s, Object& o, Component& c, const TypeInfo& type,
                                     const std::string& key, const json& value) {
  const std::string where = where_object(s, o);
  const std::string label = type.name + "." + key;
  // "enabled" belongs to the component itself and is tested before the field lookup, so a
  // registered field of that name would not be reached from content.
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
  // The object named may come later in the file, as when a lever is listed before its door, so the
  // field waits for resolve_pending. The queue holds a pointer to the JSON value, so the document
  // must stay alive and unchanged until then.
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

// Call this once all objects of the Scope exist. Templates inside it have resolved their own
// queues by then, so only fields written in this file are left.
bool SceneBuilder::resolve_pending(Scope& s) {
  // Keeps a reference to s.tops and makes no copy, so it must not outlive the Scope.
  const ObjectScope objects(s.tops);
  bool ok = true;
  for (const PendingField& p : s.pending) {
    const std::string label = p.component->type()->name + "." + p.field->name;
    Value v;
    std::string why;
    if (!field_value_from_json(world_, *p.field, *p.value, &objects, label, v, why)) {
      ok = fail(s, where_object(s, p.component->object()), why);
      if (!keep_going_) return false;
      // The bad field keeps the value it had, and the rest of the queue is still tried.
      continue;
    }
    assign(*p.field, *p.component, std::move(v));
  }
  s.pending.clear();
  return ok;
}

void SceneBuilder::assign(const FieldInfo& field, Component& c, Value value) {
  if (field.asset_kind == AssetKind::Template) {
    // Covers a single template as well as a list of them. The templates are only noted here, not
    // built, and empty asset values are passed over.
    auto note = [&](const Value& v) {
      if (v.kind == Value::Kind::Asset && v.asset) {
        named_templates_.push_back(static_cast<const TemplateAsset*>(v.asset));
      }
    };
    note(value);
    for (const Value& element : value.list) note(element);
  }
  // A class-wide value changes the whole program, so it waits until the build has succeeded.
  if (field.is_static) {
    // discard() can drop a waiting value, but could not restore one that had already been
    // overwritten.
    static_values_.emplace_back(&field, std::move(value));
  } else {
    field.set(&c, value);
  }
}

// --- messages ---------------------------------------------------------------------------------

bool SceneBuilder::check_keys(const Scope& s, const std::string& where, const json& j,
                              const std::vector<std::string_view>& allowed, const char* what) {
  // Stops at the first unknown key even with keep_going_, so one call reports at most one. Keys
  // come in sorted order, which need not be the first mistake in the file.
  for (const auto& [key, value] : j.items()) {
    if (is_comment_key(key) || std::find(allowed.begin(), allowed.end(), key) != allowed.end()) {
      continue;
    }
    std::string hint = did_you_mean(key, allowed);
    // "overrides" is too far from the allowed keys to get a spelling hint, and on a plain object
    // the likelier slip is a missing "template".
    if (hint.empty() && std::string_view(what) == "object" && key == "overrides") {
      hint = " (overrides belong to a template instance)";
    }
    // The first letter picks the article: "an object" and "an override", but "a scene" and "a
    // template instance".
    return fail(
        s, where,
        "unknown key " + in_quotes(key) + " in " + (what[0] == 'o' ? "an " : "a ") + what + hint);
  }
  return true;
}

// The result is false in all cases, so callers can record and leave in one statement. An empty
// `where` means the fault concerns the file as a whole.
bool SceneBuilder::fail(const Scope& s, const std::string& where, const std::string& what) {
  record(s.file + ": " + (where.empty() ? "" : where + ": ") + what + context(s));
  return false;
}

void SceneBuilder::record(std::string message) {
  // error_ keeps the first message, while errors_ holds them all in the order they were found.
  if (errors_.empty()) error_ = message;
  errors_.push_back(std::move(message));
}

std::string SceneBuilder::path_in(const Scope& s, const Object& o) const {
  std::vector<const Object*> chain;
  // Climbs from the object to the Scope's outer parent, which is left out, then joins the names in
  // reverse: Hinge, Door becomes "Door/Hinge".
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
  // Walks from the innermost instance outwards and stops at the Scope that nobody included, so a
  // fault in the outermost file adds nothing. A rat inside a cage reads: (in instance "Cage/Rat"
  // of cage.json, in instance "Cage" of level.json).
  for (const Scope* p = &s; p->includer; p = p->includer) {
    out += (out.empty() ? " (in instance " : ", in instance ") + in_quotes(p->instance_path) +
           " of " + p->includer->file;
  }
  return out.empty() ? out : out + ")";
}

}  // namespace engine::content
