#include "engine/core/type_reference.h"

#include <cctype>
#include <charconv>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/registry.h"

namespace engine {
namespace {

// The shortest text that reads back as the same float: 0.1, not 0.100000001.
std::string float_text(double x) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<float>(x));
  if (ec != std::errc()) return "?";
  std::string out(buf, end);
  return out == "-0" ? "0" : out;
}

std::string registered_name(const Registry& registry, const std::string& cpp_name) {
  for (const TypeInfo* t : registry.all()) {
    if (t->cpp_type.name() == cpp_name) return t->name;
  }
  return "";
}

std::string kind_text(const Registry& registry, const FieldInfo& f, FieldKind kind) {
  switch (kind) {
    case FieldKind::Bool:
      return "yes/no";
    case FieldKind::Int:
      return "whole number";
    case FieldKind::Float:
      return "number";
    case FieldKind::String:
      return "text";
    case FieldKind::Vec3:
      return "vector";
    case FieldKind::Quat:
      return "rotation";
    case FieldKind::Enum: {
      std::string names;
      for (const auto& [name, value] : f.enum_names) names += (names.empty() ? "" : ", ") + name;
      return "choice (" + names + ")";
    }
    case FieldKind::ObjectRef:
      return "object";
    case FieldKind::ComponentRef: {
      const std::string name = registered_name(registry, f.ref_type_name);
      return name.empty() ? "component" : "component (" + name + ")";
    }
    case FieldKind::Asset:
      return asset_kind_name(f.asset_kind);
    case FieldKind::Binding:
      return "binding";
    case FieldKind::List:
      break;
  }
  return "list";
}

std::string holds_text(const Registry& registry, const FieldInfo& f) {
  if (f.kind != FieldKind::List) return kind_text(registry, f, f.kind);
  std::string element = kind_text(registry, f, f.element_kind);
  // "list of objects", "list of components (Door)"
  const size_t paren = element.find(" (");
  const size_t at = paren == std::string::npos ? element.size() : paren;
  if (element != "yes/no") element.insert(at, "s");
  return "list of " + element;
}

std::string value_text(const FieldInfo& f, FieldKind kind, const Value& v) {
  switch (v.kind) {
    case Value::Kind::None:
      return "none";
    case Value::Kind::Bool:
      return v.b ? "true" : "false";
    case Value::Kind::Int:
      if (kind == FieldKind::Enum) {
        for (const auto& [name, value] : f.enum_names) {
          if (value == v.i) return name;
        }
      }
      return std::to_string(v.i);
    case Value::Kind::Float:
      return float_text(v.f);
    case Value::Kind::String:
      return "\"" + v.s + "\"";
    case Value::Kind::Vec3:
      return "[" + float_text(v.v.x) + ", " + float_text(v.v.y) + ", " + float_text(v.v.z) + "]";
    case Value::Kind::Quat: {
      Vec3 e = euler_from_quat(v.q);
      // Read back in [0, 360); a turn that is nearly whole is written as none.
      for (int k = 0; k < 3; ++k) {
        if (e[k] > 359.999f) e[k] = 0.0f;
      }
      return "[" + float_text(e.x) + ", " + float_text(e.y) + ", " + float_text(e.z) + "]";
    }
    case Value::Kind::Object:
      return v.object() ? "set" : "none";
    case Value::Kind::Component:
      return v.component() ? "set" : "none";
    case Value::Kind::Asset:
      return v.asset ? "set" : "none";
    case Value::Kind::List: {
      if (kind == FieldKind::Binding) {
        return !v.list.empty() && v.list[0].kind == Value::Kind::None ? "none" : "set";
      }
      std::string out = "[";
      for (size_t k = 0; k < v.list.size(); ++k) {
        out += (k ? ", " : "") + value_text(f, f.element_kind, v.list[k]);
      }
      return out + "]";
    }
  }
  return "?";
}

std::string anchor(const std::string& name) {
  std::string out;
  for (char c : name) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

const char* argument_text(ArgKind arg) {
  switch (arg) {
    case ArgKind::None:
      return "";
    case ArgKind::Int:
      return "whole number";
    case ArgKind::Float:
      return "number";
    case ArgKind::Bool:
      return "yes/no";
    case ArgKind::String:
      return "text";
  }
  return "";
}

void write_type(const Registry& registry, const TypeInfo& t, std::string& out) {
  out += "\n## " + t.name + "\n\n";
  if (!t.create) out += "A base type: it is not placed in content by itself.\n\n";
  // Defaults are what a fresh component holds before content sets anything.
  std::unique_ptr<Component> fresh = t.create ? t.create() : nullptr;
  if (t.fields.empty()) {
    out += "No fields.\n";
  } else {
    out += "| field | holds | default | range |\n| --- | --- | --- | --- |\n";
    for (const FieldInfo& f : t.fields) {
      std::string holds = holds_text(registry, f);
      if (f.is_static) holds += ", class-wide";
      std::string def = "";
      if (f.is_static || fresh) {
        def = value_text(f, f.kind, f.get(f.is_static ? nullptr : fresh.get()));
      }
      if (f.optional && def == "none") def = "none (not required)";
      const std::string range = f.range ? f.range->describe() : "";
      out += "| `" + f.name + "` | " + holds + " | " + def + " | " + range + " |\n";
    }
  }
  if (!t.operations.empty()) {
    out += "\nOperations:";
    for (size_t k = 0; k < t.operations.size(); ++k) {
      const OperationInfo& o = t.operations[k];
      out += std::string(k ? ", " : " ") + "`" + o.name + "(" + argument_text(o.arg) + ")`";
    }
    out += "\n";
  }
}

}  // namespace

std::string component_reference(const Registry& registry, const std::string& made_by) {
  std::string out = "<!-- Made by `" + made_by +
                    "` from the component registry; do not edit by hand, run it again. -->\n";
  out +=
      "# Component reference\n\n"
      "Every component type that a scene or template can name in `\"type\"`, with the fields "
      "its JSON may set and the operations that bindings, delayed calls and scripts may call. "
      "It is printed from the same tables the content loader reads, so what is listed here is "
      "what the loader accepts. How each kind of value is written is in "
      "[content.md](content.md#components). Every type also takes `\"enabled\"`.\n\n"
      "- *default*: what the component holds when the content leaves the field out.\n"
      "- *range*: the values the loader accepts (for a vector or rotation, each of its three "
      "numbers); anything else stops the game with an error naming the file, object and "
      "field.\n"
      "- *class-wide*: one value for the whole game, shared by every component of the type.\n\n";
  const auto types = registry.all();
  out += "Types:";
  for (size_t k = 0; k < types.size(); ++k) {
    out +=
        std::string(k ? ", " : " ") + "[" + types[k]->name + "](#" + anchor(types[k]->name) + ")";
  }
  out += ".\n";
  for (const TypeInfo* t : types) write_type(registry, *t, out);
  return out;
}

}  // namespace engine
