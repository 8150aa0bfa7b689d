/*
 * Resolves dotted script paths against the live scene to read a value, set a field or find an
 * operation, and compares values with literals. resolve_head() turns the text before the first dot
 * into a component, an object or a class-wide field's value, and walk() takes the remaining
 * segments through step_into(). Reading walks the whole path; writing and finding an operation
 * stop one segment early, because the last name is then the thing to set or call. Functions with
 * an error argument return false with a one-line reason in it.
 */
#include "app/field_path.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/numbers.h"

namespace app {
using engine::Component;
using engine::FieldInfo;
using engine::FieldKind;
using engine::Object;
using engine::Value;
using engine::World;

namespace {

// Keeps empty parts: "a..b" gives "a", "" and "b", so a path ending in a dot fails on an empty
// segment rather than passing as the shorter path. The views point into the text behind `s`, which
// must outlive them.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string_view::npos ? s.size() - start : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return parts;
}

bool parse_number(std::string_view s, double& out) {
  return engine::parse_double(s, out);
}

bool parse_integer(std::string_view s, int64_t& out) {
  return engine::parse_int64(s, out);
}

// A number for an integer or float field or argument, held to what the content loader accepts
// for the same field: a script must not store what a scene file could not.
bool int_for_field(std::string_view text, int64_t& out, std::string& why) {
  int32_t n = 0;
  if (engine::parse_int32(text, n)) {
    out = n;
    return true;
  }
  // Text that fails 32 bits is tried again only to choose the message: 3000000000 is an integer
  // out of range, 12a is no integer. The digit test covers numbers too long even for 64 bits.
  int64_t wide = 0;
  why =
      engine::parse_int64(text, wide) || text.find_first_not_of("-0123456789") == std::string::npos
          ? "expected an integer that fits 32 bits"
          : "expected an integer";
  return false;
}

bool float_for_field(std::string_view text, double& out, std::string& why) {
  float f = 0.0f;
  if (engine::parse_float(text, f)) {
    engine::parse_double(text, out);  // the digits as written; the field rounds them
    return true;
  }
  double wide = 0.0;
  const bool number =
      engine::parse_double(text, wide) || text.find_first_of("0123456789") != std::string::npos;
  why = number ? "expected a number in float range" : "expected a number";
  return false;
}

// Strips one pair of quotes and handles no escapes. The size test keeps a lone quote, which is
// both front and back, as it is.
std::string unquote(std::string_view s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
    return std::string(s.substr(1, s.size() - 2));
  return std::string(s);
}

// Depth first over active objects: the first component whose registered type is `name`.
Component* find_single_by_type_name(World& world, std::string_view name) {
  Component* found = nullptr;
  auto walk = [&](auto& self, Object& o) -> void {
    // An inactive object hides its whole subtree. Once `found` is set, the calls for later
    // siblings return at once, so the first match stays. A disabled component still matches, since
    // only the object's state is tested.
    if (found || !o.active_in_scene()) return;
    for (auto& c : o.components()) {
      if (c->type() && c->type()->name == name) {
        found = c.get();
        return;
      }
    }
    for (Object* ch : o.children()) self(self, *ch);
  };
  for (Object* r : world.roots()) walk(walk, *r);
  return found;
}

Component* component_on(Object& o, std::string_view type_name) {
  for (auto& c : o.components()) {
    if (c->type() && c->type()->name == type_name) return c.get();
  }
  return nullptr;
}

// One step of a path from a value: a field of a component, a property or component of an
// object, or an index into a list.
bool step_into(World& world, const Value& at, std::string_view segment, PathValue& out,
               std::string& error) {
  (void)world;
  if (at.kind == Value::Kind::Component) {
    Component* c = at.component();
    if (!c) {
      error = "a null reference has no \"" + std::string(segment) + "\"";
      return false;
    }
    // "enabled" and "object" are tested before the type's own fields, so a registered field with
    // either name cannot be reached by a path.
    if (segment == "enabled") {
      out.value = Value::of_bool(c->enabled());
      out.field = nullptr;
      return true;
    }
    if (segment == "object") {
      out.value = Value::of_object(&c->object());
      out.field = nullptr;
      return true;
    }
    const FieldInfo* f = c->type() ? c->type()->field(segment) : nullptr;
    if (!f) {
      error = std::string(c->type_name()) + " has no field \"" + std::string(segment) + "\"";
      return false;
    }
    // A static field has no instance, so its getter receives null. The FieldInfo goes along with
    // the value so that compare_values() can read enum names.
    out.value = f->get(f->is_static ? nullptr : c);
    out.field = f;
    return true;
  }
  if (at.kind == Value::Kind::Object) {
    Object* o = at.object();
    if (!o) {
      error = "a null reference has no \"" + std::string(segment) + "\"";
      return false;
    }
    // What follows comes from the object rather than a registered field, so no FieldInfo goes with
    // it. The built-in names win over a component type of the same name, which is looked up last.
    out.field = nullptr;
    if (segment == "active") {
      out.value = Value::of_bool(o->active_self());
    } else if (segment == "active_in_scene") {
      out.value = Value::of_bool(o->active_in_scene());
    } else if (segment == "name") {
      out.value = Value::of_string(o->name());
    } else if (segment == "tag") {
      out.value = Value::of_string(o->tag());
    } else if (segment == "position") {
      out.value = Value::of_vec3(o->position());
    } else if (segment == "child_count") {
      out.value = Value::of_int(static_cast<int64_t>(o->child_count()));
    } else if (Component* c = component_on(*o, segment)) {
      out.value = Value::of_component(c);
    } else {
      error = "object \"" + o->name() + "\" has no component or property \"" +
              std::string(segment) + "\"";
      return false;
    }
    return true;
  }
  if (at.kind == Value::Kind::Vec3 && segment.size() == 1 && segment.find_first_of("xyz") == 0) {
    // "tag:Player.position.x": a position compares one coordinate at a time.
    out.value = Value::of_float(at.v[segment[0] - 'x']);
    out.field = nullptr;
    return true;
  }
  if (at.kind == Value::Kind::List) {
    int64_t index;
    // Parsing as signed lets -1 be read and refused; the cast to size_t comes only after both
    // bounds hold. In a list of 3, indexes 0 to 2 pass. Elements carry no FieldInfo, so enum names
    // are not available for them.
    if (!parse_integer(segment, index) || index < 0 ||
        index >= static_cast<int64_t>(at.list.size())) {
      error = "index " + std::string(segment) + " is outside a list of " +
              std::to_string(at.list.size());
      return false;
    }
    out.value = at.list[static_cast<size_t>(index)];
    out.field = nullptr;
    return true;
  }
  error = "cannot go into " + at.describe() + " for \"" + std::string(segment) + "\"";
  return false;
}

// The start of a path: "TYPE", "NAME/TYPE" (also "A/B/TYPE", "tag:T/TYPE") or an object name.
// `rest` receives the segments after the head.
bool resolve_head(World& world, std::string_view path, PathValue& out,
                  std::vector<std::string_view>& rest, std::string& error) {
  // The head ends at the first dot, so a dot inside an object's name would cut it short.
  // "UI/Page1/Button.clickable" gives the head "UI/Page1/Button" and one remaining segment,
  // "clickable".
  const size_t dot = path.find('.');
  const std::string_view head = path.substr(0, dot);
  rest.clear();
  if (dot != std::string_view::npos) rest = split(path.substr(dot + 1), '.');
  out.field = nullptr;
  const size_t slash = head.rfind('/');
  if (slash != std::string_view::npos) {
    // The last slash splits object from type: "UI/Page1/Button" first looks for a Button component
    // on UI/Page1. Objects named this way may be inactive, unlike in the search by type alone.
    const std::string_view object_name = head.substr(0, slash);
    const std::string_view type_name = head.substr(slash + 1);
    Object* o = find_named(world, object_name, true);
    if (!o) {
      error = "no object named \"" + std::string(object_name) + "\"";
      return false;
    }
    if (Component* c = component_on(*o, type_name)) {
      out.value = Value::of_component(c);
      return true;
    }
    // "A/B" may also name the object B under A.
    if (Object* whole = find_named(world, head, true)) {
      out.value = Value::of_object(whole);
      return true;
    }
    error = "object \"" + std::string(object_name) + "\" has no " + std::string(type_name);
    return false;
  }
  // A registered type name wins over an object of the same name, and if no active object carries
  // that type the path fails rather than trying the object.
  if (const auto* type = world.registry().find(head)) {
    // A class-wide flag reads without an instance.
    if (!rest.empty()) {
      if (const FieldInfo* f = type->field(rest.front()); f && f->is_static) {
        out.value = f->get(nullptr);
        out.field = f;
        rest.erase(rest.begin());
        return true;
      }
    }
    Component* c = find_single_by_type_name(world, head);
    if (!c) {
      error = "no active " + std::string(head) + " in the scene";
      return false;
    }
    out.value = Value::of_component(c);
    return true;
  }
  if (Object* o = find_named(world, head, true)) {
    out.value = Value::of_object(o);
    return true;
  }
  error = "\"" + std::string(head) + "\" is neither a component type nor an object";
  return false;
}

// `stop_before` is how many trailing segments to leave unvisited; they stay in `rest` for the
// caller. For "Player.position.x" with 1, the walk enters position and the caller takes x from
// rest.back(). Adding to i instead of subtracting from rest.size() keeps the unsigned comparison
// right when `rest` is empty.
bool walk(World& world, std::string_view path, PathValue& out, std::vector<std::string_view>& rest,
          size_t stop_before, std::string& error) {
  if (!resolve_head(world, path, out, rest, error)) return false;
  for (size_t i = 0; i + stop_before < rest.size(); ++i) {
    PathValue next;
    // The step writes to a separate PathValue because its input is a reference into `out`; writing
    // there would overwrite the value, or the list, still being read.
    if (!step_into(world, out.value, rest[i], next, error)) return false;
    out = std::move(next);
  }
  return true;
}

bool literal_for_field(World& world, const FieldInfo& f, std::string_view literal, Value& out,
                       std::string& error) {
  double d;
  int64_t n;
  std::string why;
  const std::string text = unquote(literal);
  const auto refuse = [&](const std::string& expected) {
    error = "field " + f.name + ": " + expected + ", found " + std::string(literal);
    return false;
  };
  switch (f.kind) {
    case FieldKind::Bool:
      if (text == "true" || text == "1") {
        out = Value::of_bool(true);
      } else if (text == "false" || text == "0") {
        out = Value::of_bool(false);
      } else {
        break;
      }
      return true;
    case FieldKind::Int:
      if (!int_for_field(text, n, why)) return refuse(why);
      out = Value::of_int(n);
      return true;
    case FieldKind::Float:
      if (!float_for_field(text, d, why)) return refuse(why);
      out = Value::of_float(d);
      return true;
    case FieldKind::String:
      out = Value::of_string(text);
      return true;
    case FieldKind::Enum: {
      // As in content: a value's name or its number, and only the values the type has.
      std::string names;
      // One pass both looks for a match and collects the names for the error. A number passes only
      // if one of the names has that value, and `n` is read only after parse_integer() succeeds.
      for (const auto& [name, v] : f.enum_names) {
        if (name == text || (parse_integer(text, n) && n == v)) {
          out = Value::of_int(v);
          return true;
        }
        names += (names.empty() ? "\"" : ", \"") + name + "\"";
      }
      return refuse("expected one of " + names);
    }
    case FieldKind::ObjectRef:
    case FieldKind::ComponentRef: {
      // Tested before the lookup, so "null" clears the reference and an object with that bare name
      // cannot be assigned by it.
      if (text == "null") {
        out = Value::none();
        return true;
      }
      Object* o = find_named(world, text, true);
      if (!o) {
        error = "no object named \"" + text + "\"";
        return false;
      }
      if (f.kind == FieldKind::ObjectRef) {
        out = Value::of_object(o);
        return true;
      }
      Component* c = f.find_on ? f.find_on(*o) : nullptr;
      if (!c) {
        error = "object \"" + text + "\" has no component for field " + f.name;
        return false;
      }
      out = Value::of_component(c);
      return true;
    }
    default:
      error = "field " + f.name + " cannot be set from a script";
      return false;
  }
  error = "\"" + std::string(literal) + "\" does not fit field " + f.name;
  return false;
}

}  // namespace

// Tags take the first branch, where `include_inactive` plays no part and a null `near` gives the
// first object the world lists. With `near`, the strict comparison keeps the earlier of two
// objects at equal distance.
Object* find_named(World& world, std::string_view name, bool include_inactive,
                   const engine::Vec3* near) {
  if (name.substr(0, 4) == "tag:") {
    const std::string_view tag = name.substr(4);
    std::vector<Object*> tagged;
    world.find_all_with_tag(tag, tagged);
    if (tagged.empty()) return nullptr;
    if (!near) return tagged.front();
    Object* best = nullptr;
    float best_d = std::numeric_limits<float>::max();
    for (Object* o : tagged) {
      const float dist = glm::length(o->position() - *near);
      if (dist < best_d) {
        best_d = dist;
        best = o;
      }
    }
    return best;
  }
  // An active object wins over an inactive one of the same name.
  if (Object* o = world.find_object(name, false)) return o;
  return include_inactive ? world.find_object(name, true) : nullptr;
}

// Builds candidates from the object upward: Button under Page1 under UI is tried as "Button",
// "Page1/Button", then "UI/Page1/Button". Each is checked with find_named(), so it is accepted
// only if that lookup reaches this very object. The answer fits the scene as it is now: activating
// another object of the same name can change which one the name finds. `out` is of use only when
// the result is true.
bool name_for_script(World& world, Object& object, std::string& out) {
  out.clear();
  // From the name alone up to the path from the root: the shortest that finds `object` first.
  for (const Object* top = &object; top; top = top->parent()) {
    out.clear();
    for (const Object* o = &object;; o = o->parent()) {
      out.insert(0, o->name());
      if (o == top) break;
      out.insert(0, 1, '/');
    }
    if (find_named(world, out, true) == &object) break;
    if (!top->parent()) {
      out.clear();
      return false;
    }
  }
  // A name a script would split or read otherwise goes in quotes; one with a quote in it cannot.
  if (out.find('"') != std::string::npos) return false;
  if (out.find_first_of(" \t#") != std::string::npos) {
    out.insert(0, 1, '"');
    out.push_back('"');
  }
  return true;
}

// Walks to the end, so a bare type or object name yields the component or object itself. On
// failure `out` may hold an earlier step's value.
bool read_path(World& world, std::string_view path, PathValue& out, std::string& error) {
  std::vector<std::string_view> rest;
  return walk(world, path, out, rest, 0, error);
}

// Walks to the holder, then sets what the last segment names on it. The literal is converted
// before the setter runs, so a failed conversion changes nothing.
bool write_path(World& world, std::string_view path, std::string_view literal, std::string& error) {
  std::vector<std::string_view> rest;
  PathValue holder;
  if (!walk(world, path, holder, rest, 1, error)) return false;
  if (rest.empty()) {
    error = "\"" + std::string(path) + "\" names no field to set";
    return false;
  }
  const std::string_view last = rest.back();
  const std::string text = unquote(literal);
  if (holder.value.kind == Value::Kind::Object) {
    Object* o = holder.value.object();
    if (o && last == "active" && (text == "true" || text == "false")) {
      o->set_active(text == "true");
      return true;
    }
    error = "only \"active\" (true or false) can be set on an object";
    return false;
  }
  Component* c = holder.value.component();
  const FieldInfo* static_field = holder.field;  // "gameplay.dying": the head already read it
  if (holder.value.kind != Value::Kind::Component && static_field && static_field->is_static &&
      rest.size() == 0) {
    c = nullptr;
  }
  if (!c) {
    // A class-wide flag written as TYPE.FIELD.
    const size_t dot = path.find('.');
    const auto* type = world.registry().find(path.substr(0, dot));
    const FieldInfo* f = type ? type->field(last) : nullptr;
    if (f && f->is_static && rest.size() == 1) {
      Value v;
      if (!literal_for_field(world, *f, literal, v, error)) return false;
      f->set(nullptr, v);
      return true;
    }
    error = "\"" + std::string(path) + "\" does not lead to a component";
    return false;
  }
  if (last == "enabled") {
    if (text != "true" && text != "false") {
      error = "enabled takes true or false";
      return false;
    }
    c->set_enabled(text == "true");
    return true;
  }
  const FieldInfo* f = c->type() ? c->type()->field(last) : nullptr;
  if (!f) {
    error = std::string(c->type_name()) + " has no field \"" + std::string(last) + "\"";
    return false;
  }
  Value v;
  if (!literal_for_field(world, *f, literal, v, error)) return false;
  f->set(f->is_static ? nullptr : c, v);
  return true;
}

// For "DemoCounter.press" the walk stops at the first active DemoCounter, and "press" is looked up
// among its type's operations. `target` is set before that lookup, so it can be non-null on
// failure; go by the return value.
bool find_operation(World& world, std::string_view path, Component*& target,
                    const engine::OperationInfo*& op, std::string& error) {
  std::vector<std::string_view> rest;
  PathValue holder;
  if (!walk(world, path, holder, rest, 1, error)) return false;
  if (rest.empty()) {
    error = "\"" + std::string(path) + "\" names no operation";
    return false;
  }
  target = holder.value.component();
  if (!target) {
    error = "\"" + std::string(path) + "\" does not lead to a component";
    return false;
  }
  op = target->type() ? target->type()->operation(rest.back()) : nullptr;
  if (!op) {
    error =
        std::string(target->type_name()) + " has no operation \"" + std::string(rest.back()) + "\"";
    return false;
  }
  return true;
}

// Uses the same number helpers as literal_for_field(), so arguments and fields share their limits.
// Bool is stricter here, with no 1 or 0, and None accepts and drops any literal.
bool literal_to_arg(std::string_view literal, engine::ArgKind kind, Value& out,
                    std::string& error) {
  const std::string text = unquote(literal);
  double d;
  int64_t n;
  std::string why;
  switch (kind) {
    case engine::ArgKind::None:
      out = Value::none();
      return true;
    case engine::ArgKind::Int:
      if (int_for_field(text, n, why)) {
        out = Value::of_int(n);
        return true;
      }
      error = "argument: " + why + ", found " + std::string(literal);
      return false;
    case engine::ArgKind::Float:
      if (float_for_field(text, d, why)) {
        out = Value::of_float(d);
        return true;
      }
      error = "argument: " + why + ", found " + std::string(literal);
      return false;
    case engine::ArgKind::Bool:
      if (text == "true" || text == "false") {
        out = Value::of_bool(text == "true");
        return true;
      }
      break;
    case engine::ArgKind::String:
      out = Value::of_string(text);
      return true;
  }
  error = "argument \"" + std::string(literal) + "\" does not fit the operation";
  return false;
}

bool compare_values(const Value& found, const FieldInfo* field, std::string_view op,
                    std::string_view literal, bool& result, std::string& error) {
  const std::string text = unquote(literal);
  const bool quoted = literal.size() >= 2 && literal.front() == '"';
  // Works on a three-way result: negative, 0 or positive. The check of `op` below runs before any
  // call, so the last return is reached only for ">=".
  auto order = [&](int cmp) {
    if (op == "==") return cmp == 0;
    if (op == "!=") return cmp != 0;
    if (op == "<") return cmp < 0;
    if (op == "<=") return cmp <= 0;
    if (op == ">") return cmp > 0;
    return cmp >= 0;  // ">="
  };
  if (op != "==" && op != "!=" && op != "<" && op != "<=" && op != ">" && op != ">=") {
    error = "unknown comparison \"" + std::string(op) + "\"";
    return false;
  }
  if (found.is_number()) {
    double want;
    bool have = false;
    // true and false stand for 1 and 0, quoted or not. Other quoted text is not parsed as a
    // number, so "5" in quotes can match a numeric value only as an enum name.
    if (text == "true" || text == "false") {
      want = text == "true" ? 1.0 : 0.0;
      have = true;
    } else if (!quoted && parse_number(text, want)) {
      have = true;
    } else if (field && field->kind == FieldKind::Enum) {
      for (const auto& [name, v] : field->enum_names) {
        if (name == text) {
          want = v;
          have = true;
        }
      }
    }
    if (!have) {
      error = "cannot compare " + found.describe() + " with \"" + text + "\"";
      return false;
    }
    const double got = found.as_number();
    // Equality of floats allows for the rounding of the value's last bits.
    const double tol = 1e-6 * std::max(1.0, std::abs(want));
    const int cmp = std::abs(got - want) <= tol ? 0 : (got < want ? -1 : 1);
    result = order(cmp);
    return true;
  }
  if (found.kind == Value::Kind::String) {
    // Strings go by character order, not numeric value: "10" comes before "9".
    result = order(found.s.compare(text) < 0 ? -1 : found.s.compare(text) > 0 ? 1 : 0);
    return true;
  }
  if (found.kind == Value::Kind::Object || found.kind == Value::Kind::Component ||
      found.kind == Value::Kind::None) {
    if (op != "==" && op != "!=") {
      error = "references compare only with == and !=";
      return false;
    }
    // A component is compared by the name of the object it sits on, and by the plain name only,
    // not a path or tag. "null" means no object, so a reference to an object named null does not
    // equal it.
    bool equal;
    Object* o = found.kind == Value::Kind::Object ? found.object()
                : found.component()               ? &found.component()->object()
                                                  : nullptr;
    if (text == "null") {
      equal = o == nullptr;
    } else {
      equal = o && o->name() == text;
    }
    result = op == "==" ? equal : !equal;
    return true;
  }
  error = "cannot compare " + found.describe() + " with \"" + text + "\"";
  return false;
}

}  // namespace app
