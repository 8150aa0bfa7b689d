/*
 * Resolves a binding by name at the moment it is called, in a chain where each step needs the one
 * before: target object, registered type, component on the target, operation, then argument. The
 * first step that fails logs one line through report() and ends the call, so the operation runs
 * only when everything has been found and the argument fits. Nothing found is kept for the next
 * call.
 */
#include "engine/ui/binding.h"

#include <cmath>
#include <limits>
#include <string>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace engine {
namespace {

const char* arg_kind_name(ArgKind kind) {
  switch (kind) {
    case ArgKind::None:
      return "no argument";
    case ArgKind::Int:
      return "an int";
    case ArgKind::Float:
      return "a float";
    case ArgKind::Bool:
      return "a bool";
    case ArgKind::String:
      return "a string";
  }
  return "?";
}

// Walks up the parents and puts each name in front, so the root comes first, as in
// "Hud/Panel/Play".
std::string path_of(const Object& o) {
  std::string path = o.name();
  for (const Object* p = o.parent(); p; p = p->parent()) path = p->name() + "/" + path;
  return path;
}

// Makes `out` what the operation takes from what the content wrote, or says no.
bool convert_arg(const Value& in, ArgKind want, Value& out) {
  switch (want) {
    case ArgKind::None:
      out = Value::none();  // an argument the operation does not take is simply not passed
      return true;
    case ArgKind::Int: {
      // Operations take a C++ int: a number outside its range does not fit.
      constexpr double kLow = std::numeric_limits<int>::min();
      constexpr double kHigh = std::numeric_limits<int>::max();
      const bool whole = in.kind == Value::Kind::Int ||
                         (in.kind == Value::Kind::Float && std::trunc(in.f) == in.f);
      // A whole Float such as 2.0 becomes 2, while 2.5 and NaN fail the trunc test. Infinity and
      // 3000000000 count as whole and are stopped here by the int range, before the cast.
      if (!whole || !(in.as_number() >= kLow && in.as_number() <= kHigh)) return false;
      out = Value::of_int(static_cast<int64_t>(in.as_number()));
      return true;
    }
    case ArgKind::Float:
      if (in.kind != Value::Kind::Int && in.kind != Value::Kind::Float) return false;
      out = Value::of_float(in.as_number());
      return true;
    case ArgKind::Bool:
      if (in.kind == Value::Kind::Bool) {
        out = Value::of_bool(in.b);
        return true;
      }
      // Only 0 and 1 stand for a bool; an Int of 2 is refused, and so is a Float of 1.0.
      if (in.kind == Value::Kind::Int && (in.i == 0 || in.i == 1)) {
        out = Value::of_bool(in.i == 1);
        return true;
      }
      return false;
    case ArgKind::String:
      if (in.kind != Value::Kind::String) return false;
      out = in;
      return true;
  }
  return false;
}

void report(const Binding& b, const Component* caller, std::string_view list,
            const std::string& what) {
  std::string line = "binding " + b.component + "." + b.operation;
  // With a caller the line reads like: binding Door.open (Button.on_click on "Hud/Play"): and then
  // the reason. Without one the bracketed part is left out.
  if (caller) {
    line += " (" + std::string(caller->type_name());
    if (!list.empty()) line += "." + std::string(list);
    line += " on \"" + path_of(caller->object()) + "\")";
  }
  log_line(line + ": " + what);
}

}  // namespace

bool call_binding(World& world, const Binding& binding, const Component* caller,
                  std::string_view list) {
  Object* target = binding.target.get();
  if (!target) {
    report(binding, caller, list, "the target object is missing (none given, or destroyed)");
    return false;
  }
  const TypeInfo* type = world.registry().find(binding.component);
  if (!type) {
    report(binding, caller, list, "no component type is named \"" + binding.component + "\"");
    return false;
  }
  Component* component = nullptr;
  for (const auto& c : target->components()) {
    // Type pointers are compared, so with two components of the same type on the object the first
    // in its list is called.
    if (c->type() == type) {
      component = c.get();
      break;
    }
  }
  if (!component) {
    report(binding, caller, list,
           "object \"" + path_of(*target) + "\" has no " + binding.component + " component");
    return false;
  }
  const OperationInfo* op = type->operation(binding.operation);
  if (!op) {
    report(binding, caller, list,
           binding.component + " has no operation \"" + binding.operation + "\"");
    return false;
  }
  // A copy: the operation may rewrite the very list this binding lives in.
  Value arg;
  if (!convert_arg(binding.arg, op->arg, arg)) {
    report(binding, caller, list,
           binding.component + "." + binding.operation + " takes " + arg_kind_name(op->arg) +
               ", the binding gives " + binding.arg.describe());
    return false;
  }
  // Every report that reads the binding comes before this call, since the binding may be gone once
  // the operation returns.
  op->call(*component, arg);
  return true;
}

}  // namespace engine
