/*
 * Turns one JSON value into the Value a field calls for, or fails with a message that begins with
 * the caller's label. field_value_from_json deals with optional nulls and lists, and hands each
 * single value to kind_from_json, which switches on the kind and leaves enums, assets and bindings
 * to functions of their own. References are resolved on the spot, so the objects, their components
 * and the named assets must exist before a field that mentions them is read. The number readers at
 * the end do all the narrowing to int and float, and the readers of the shared files use them too.
 */
#include "engine/content/field_values.h"

#include <cxxabi.h>

#include <cfloat>
#include <cstdlib>
#include <limits>

#include "engine/content/json_file.h"
#include "engine/content/messages.h"
#include "engine/content/object_scope.h"
#include "engine/core/numbers.h"
#include "engine/core/world.h"

namespace engine::content {
namespace {

using nlohmann::json;

// These are the kinds whose reading goes through find_object. A new kind that looks up objects
// belongs here too.
bool refers_to_objects(FieldKind k) {
  return k == FieldKind::ObjectRef || k == FieldKind::ComponentRef || k == FieldKind::Binding;
}

bool expected(std::string& error, const std::string& label, const std::string& what,
              const json& found) {
  error = label + ": expected " + what + ", found " + describe_json(found);
  return false;
}

// The registered name of a component reference's type, for messages.
std::string component_type_label(const Registry& registry, const FieldInfo& field) {
  // The field knows its type only by the compiler's name for it, so the registry is searched for a
  // type with the same one.
  for (const TypeInfo* t : registry.all()) {
    if (field.ref_type_name == t->cpp_type.name()) return t->name;
  }
  int status = 0;
  // The type is not registered, so its C++ name is made readable instead. The buffer comes from
  // malloc and must be freed. It is null on failure, which free accepts, and the raw name is then
  // used.
  char* plain = abi::__cxa_demangle(field.ref_type_name.c_str(), nullptr, nullptr, &status);
  std::string out = status == 0 && plain ? plain : field.ref_type_name;
  std::free(plain);
  return out;
}

// Null is refused here even though the message mentions it: callers that allow null deal with it
// before the call. Without a scope nothing can be found, so every reference counts as dangling.
// When the result is true, `out` is not null.
bool find_object(const ObjectScope* objects, const json& j, const std::string& label, Object*& out,
                 std::string& error) {
  if (!j.is_string()) {
    return expected(error, label, "the name or path of an object, or null", j);
  }
  std::string why;
  out = objects ? objects->find(j.get_ref<const std::string&>(), why) : nullptr;
  if (!out) {
    error =
        label + ": dangling reference " + in_quotes(j.get_ref<const std::string&>()) + ": " + why;
    return false;
  }
  return true;
}

// Accepts a declared name or a declared number. A text is compared with names only, so "2" in
// quotes does not stand for the number 2, and a number that no name carries is refused.
bool enum_from_json(const FieldInfo& field, const json& j, const std::string& label, Value& out,
                    std::string& error) {
  if (j.is_string()) {
    for (const auto& [name, value] : field.enum_names) {
      if (name == j.get_ref<const std::string&>()) {
        out = Value::of_int(value);
        return true;
      }
    }
  } else if (int number = 0; int32_from_json(j, number)) {
    for (const auto& [name, value] : field.enum_names) {
      if (number == value) {
        out = Value::of_int(value);
        return true;
      }
    }
  }
  // Reached only when nothing matched. The suggestion is added for texts alone, as a number has no
  // spelling to compare.
  std::string names;
  std::vector<std::string_view> candidates;
  for (const auto& [name, value] : field.enum_names) {
    names += (names.empty() ? "" : ", ") + in_quotes(name);
    candidates.push_back(name);
  }
  error = label + ": expected one of " + names + ", found " + describe_json(j);
  if (j.is_string()) error += did_you_mean(j.get_ref<const std::string&>(), candidates);
  return false;
}

bool asset_from_json(World& world, const FieldInfo& field, const json& j, const std::string& label,
                     Value& out, std::string& error) {
  const char* kind = asset_kind_name(field.asset_kind);
  // Null is accepted for every asset kind, and the result still carries the kind, unlike the plain
  // none used for an empty object reference.
  if (j.is_null()) {
    out = Value::of_asset(field.asset_kind, nullptr);
    return true;
  }
  // A template is named by its path and loaded on demand, so reading this field can open another
  // file. The other kinds are only looked up by name among the assets the world already has, so
  // those must be registered first.
  if (field.asset_kind == AssetKind::Template) {
    if (!j.is_string()) return expected(error, label, "a template path", j);
    std::string why;
    bool malformed = false;
    const TemplateAsset* t =
        load_content_template(world.assets(), j.get_ref<const std::string&>(), why, malformed);
    if (!t) {
      error = label + ": " + why;
      return false;
    }
    out = Value::of_asset(AssetKind::Template, t);
    return true;
  }
  if (!j.is_string()) return expected(error, label, std::string("a ") + kind + " name", j);
  const void* asset = world.assets().find_any(field.asset_kind, j.get_ref<const std::string&>());
  if (!asset) {
    error = label + ": no " + kind + " named " + in_quotes(j.get_ref<const std::string&>());
    return false;
  }
  out = Value::of_asset(field.asset_kind, asset);
  return true;
}

bool argument_from_json(const OperationInfo& op, const json* arg, const std::string& label,
                        Value& out, std::string& error) {
  // The test is for the key, not its value: "arg": null is still an argument and is refused for an
  // operation that takes none.
  if (op.arg == ArgKind::None) {
    if (arg) {
      error = label + ": operation " + in_quotes(op.name) + " takes no argument, found " +
              describe_json(*arg);
      return false;
    }
    out = Value::none();
    return true;
  }
  const char* wanted = op.arg == ArgKind::Int     ? "an integer"
                       : op.arg == ArgKind::Float ? "a number"
                       : op.arg == ArgKind::Bool  ? "true or false"
                                                  : "a string";
  if (!arg) {
    error = label + ": operation " + in_quotes(op.name) + " takes " + wanted + " as \"arg\"";
    return false;
  }
  int i = 0;
  float f = 0.0f;
  // A case that cannot read its argument breaks out of the switch to the shared message below; one
  // that can returns at once.
  switch (op.arg) {
    case ArgKind::Int:
      if (!int32_from_json(*arg, i)) break;
      out = Value::of_int(i);
      return true;
    case ArgKind::Float:
      if (!float_from_json(*arg, f)) break;
      out = Value::of_float(f);
      return true;
    case ArgKind::Bool:
      if (!arg->is_boolean()) break;
      out = Value::of_bool(arg->get<bool>());
      return true;
    case ArgKind::String:
      if (!arg->is_string()) break;
      out = Value::of_string(arg->get<std::string>());
      return true;
    case ArgKind::None:
      break;
  }
  return expected(error, label + ".arg", wanted, *arg);
}

// The result is a list with four places in fixed order: target object, component type name,
// operation name, argument. On failure `out` may already have been changed to an empty list, so it
// should not be used.
bool binding_from_json(World& world, const json& j, const ObjectScope* objects,
                       const std::string& label, Value& out, std::string& error) {
  out = Value{};
  out.kind = Value::Kind::List;
  if (j.is_null()) {
    // An empty binding keeps the same four places, so code that reads them by position needs no
    // special case.
    out.list = {Value::none(), Value::of_string(""), Value::of_string(""), Value::none()};
    return true;
  }
  if (!j.is_object()) {
    return expected(error, label,
                    "{\"object\": ..., \"component\": ..., \"operation\": ...} or null", j);
  }
  for (const auto& [key, value] : j.items()) {
    if (key != "object" && key != "component" && key != "operation" && key != "arg" &&
        !is_comment_key(key)) {
      error = label + ": unknown key " + in_quotes(key) + " in a binding" +
              did_you_mean(key, {"object", "component", "operation", "arg"});
      return false;
    }
  }
  // This has to come before the lookups below, because operator[] on a const JSON object must not
  // be given a key that is absent.
  for (const char* key : {"object", "component", "operation"}) {
    if (!j.contains(key)) {
      error = label + ": the binding has no " + in_quotes(key);
      return false;
    }
  }
  Object* target = nullptr;
  // A binding has to have a target: a null "object" is refused here, and only the whole binding
  // may be null.
  if (!find_object(objects, j["object"], label + ".object", target, error)) return false;
  const json& component = j["component"];
  if (!component.is_string())
    return expected(error, label + ".component", "a type name", component);
  const std::string& type_name = component.get_ref<const std::string&>();
  const TypeInfo* type = world.registry().find(type_name);
  if (!type) {
    error = label + ".component: unknown component type " + in_quotes(type_name);
    return false;
  }
  bool carried = false;
  // The type must be exactly the named one; a component of a type derived from it does not count.
  // The target's components must already have been added.
  for (const auto& c : target->components()) carried = carried || c->type() == type;
  if (!carried) {
    error = label + ".component: object " + in_quotes(j["object"].get_ref<const std::string&>()) +
            " has no " + type_name + " component";
    return false;
  }
  const json& operation = j["operation"];
  if (!operation.is_string()) {
    return expected(error, label + ".operation", "an operation name", operation);
  }
  const std::string& op_name = operation.get_ref<const std::string&>();
  const OperationInfo* op = type->operation(op_name);
  if (!op) {
    std::vector<std::string_view> names;
    for (const auto& o : type->operations) names.push_back(o.name);
    error = label + ".operation: " + type_name + " has no operation " + in_quotes(op_name) +
            did_you_mean(op_name, names);
    return false;
  }
  Value arg;
  const auto arg_it = j.find("arg");
  // A missing "arg" is passed as null, and the operation decides whether that is right.
  if (!argument_from_json(*op, arg_it == j.end() ? nullptr : &*arg_it, label, arg, error)) {
    return false;
  }
  out.list = {Value::of_object(target), Value::of_string(type_name), Value::of_string(op_name),
              std::move(arg)};
  return true;
}

// `kind` is passed apart from `field` because for a list it is the kind of the elements. The
// range, enum names and asset kind still come from the field, so they hold for each element.
bool kind_from_json(World& world, const FieldInfo& field, FieldKind kind, const json& j,
                    const ObjectScope* objects, const std::string& label, Value& out,
                    std::string& error) {
  switch (kind) {
    case FieldKind::Bool:
      if (!j.is_boolean()) return expected(error, label, "true or false", j);
      out = Value::of_bool(j.get<bool>());
      return true;
    case FieldKind::Int: {
      int i = 0;
      if (!int32_from_json(j, i)) {
        // The message depends on why it failed: 3000000000 is an integer but too large for 32
        // bits, while 1.5 is no integer at all.
        return expected(error, label,
                        j.is_number_integer() ? "an integer that fits 32 bits" : "an integer", j);
      }
      if (field.range && !field.range->contains(i)) {
        return expected(error, label, "an integer " + field.range->describe(), j);
      }
      out = Value::of_int(i);
      return true;
    }
    case FieldKind::Float: {
      float f = 0.0f;
      if (!float_from_json(j, f)) {
        return expected(error, label, j.is_number() ? "a number in float range" : "a number", j);
      }
      // `f` only shows that the number fits a float. The range test and the stored value both use
      // the double read from the JSON, before any rounding to float.
      if (field.range && !field.range->contains(j.get<double>())) {
        return expected(error, label, "a number " + field.range->describe(), j);
      }
      out = Value::of_float(j.get<double>());
      return true;
    }
    case FieldKind::String:
      if (!j.is_string()) return expected(error, label, "a string", j);
      out = Value::of_string(j.get<std::string>());
      return true;
    case FieldKind::Vec3: {
      Vec3 v;
      if (!vec3_from_json(j, v)) return expected(error, label, "[x, y, z]", j);
      if (field.range && !in_range(v, *field.range)) {
        return expected(error, label, "[x, y, z] with each " + field.range->describe(), j);
      }
      out = Value::of_vec3(v);
      return true;
    }
    case FieldKind::Quat: {
      Vec3 v;
      if (!vec3_from_json(j, v)) return expected(error, label, "[x, y, z] in degrees", j);
      // A rotation is written as three angles, and the range applies to those angles, so it is
      // tested before they become a quaternion.
      if (field.range && !in_range(v, *field.range)) {
        return expected(error, label, "[x, y, z] in degrees with each " + field.range->describe(),
                        j);
      }
      out = Value::of_quat(quat_from_euler(v));
      return true;
    }
    case FieldKind::Enum:
      return enum_from_json(field, j, label, out, error);
    case FieldKind::ObjectRef: {
      if (j.is_null()) {
        out = Value::none();
        return true;
      }
      Object* o = nullptr;
      if (!find_object(objects, j, label, o, error)) return false;
      out = Value::of_object(o);
      return true;
    }
    case FieldKind::ComponentRef: {
      if (j.is_null()) {
        out = Value::none();
        return true;
      }
      Object* o = nullptr;
      if (!find_object(objects, j, label, o, error)) return false;
      // The JSON names an object, and find_on picks the component on it. A field without find_on
      // finds none, so any reference it is given fails.
      Component* c = field.find_on ? field.find_on(*o) : nullptr;
      if (!c) {
        error = label + ": object " + in_quotes(j.get_ref<const std::string&>()) + " has no " +
                component_type_label(world.registry(), field) + " component";
        return false;
      }
      out = Value::of_component(c);
      return true;
    }
    case FieldKind::Asset:
      return asset_from_json(world, field, j, label, out, error);
    case FieldKind::Binding:
      return binding_from_json(world, j, objects, label, out, error);
    case FieldKind::List:
      // Only a list whose elements are lists gets here, as field_value_from_json has already
      // opened the outer one.
      break;
  }
  error = label + ": lists of lists cannot be written in content";
  return false;
}

}  // namespace

// A list counts by the kind of its elements, so a list of object references is included and a list
// of numbers is not.
bool field_refers_to_objects(const FieldInfo& field) {
  return refers_to_objects(field.kind) ||
         (field.kind == FieldKind::List && refers_to_objects(field.element_kind));
}

bool field_value_from_json(World& world, const FieldInfo& field, const json& j,
                           const ObjectScope* objects, const std::string& label, Value& out,
                           std::string& error) {
  // Tested before the kind, so that null works for any optional field. In a field that is not
  // optional, null goes on to the kind: references, assets and bindings accept it, while numbers,
  // texts and lists do not.
  if (field.optional && j.is_null()) {
    out = Value::none();
    return true;
  }
  if (field.kind != FieldKind::List) {
    return kind_from_json(world, field, field.kind, j, objects, label, out, error);
  }
  if (!j.is_array()) return expected(error, label, "an array", j);
  out = Value{};
  out.kind = Value::Kind::List;
  // All places are made first and then filled one by one, so after a fault the list has its full
  // length but only its first part is read. An empty array gives an empty list.
  out.list.resize(j.size());
  for (size_t i = 0; i < j.size(); ++i) {
    const std::string at = label + "[" + std::to_string(i) + "]";
    if (!kind_from_json(world, field, field.element_kind, j[i], objects, at, out.list[i], error)) {
      return false;
    }
  }
  return true;
}

// Whole numbers are accepted too, so 3 gives 3.0f. On failure `out` is left as it was.
bool float_from_json(const json& j, float& out) {
  if (!j.is_number()) return false;
  const double d = j.get<double>();
  // Must come before the cast, since converting a double beyond the range of float is undefined.
  if (!fits_float(d)) return false;
  out = static_cast<float>(d);
  return true;
}

bool int32_from_json(const json& j, int& out) {
  if (j.is_number_unsigned()) {
    // Unsigned values are compared before any signed conversion. Read as int64_t,
    // 18446744073709551615 would turn into -1 and pass for a valid int.
    if (j.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int>::max())) return false;
    out = static_cast<int>(j.get<uint64_t>());
    return true;
  }
  // Numbers written with a fraction are refused, even 2.0. Negative integers go on to the range
  // test.
  if (!j.is_number_integer()) return false;
  const int64_t i = j.get<int64_t>();
  if (!fits_int32(i)) return false;
  out = static_cast<int>(i);
  return true;
}

bool in_range(const Vec3& v, const FieldRange& range) {
  return range.contains(v.x) && range.contains(v.y) && range.contains(v.z);
}

// On failure `out` may be partly written: [1, 2, "x"] has already stored 1 and 2. Callers should
// pass a fresh vector and use it only when the result is true.
bool vec3_from_json(const json& j, Vec3& out) {
  if (!j.is_array() || j.size() != 3) return false;
  for (int k = 0; k < 3; ++k) {
    if (!float_from_json(j[k], out[k])) return false;
  }
  return true;
}

}  // namespace engine::content
