/*
 * Wraps live objects and components as values, resolves them back, and prints values for messages.
 * A value keeps a slot id instead of a pointer, so every read, including the one in describe(),
 * looks the id up again and must allow for null.
 */
#include "engine/core/value.h"

#include <cstdio>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {

Value Value::of_object(Object* o) {
  Value r;
  r.kind = Kind::Object;
  // A null pointer still gives kind Object, with the id left at its default, so the kind alone
  // does not prove there is an object.
  if (o) r.ref = o->slot_id();
  return r;
}

Value Value::of_component(Component* c) {
  Value r;
  r.kind = Kind::Component;
  if (c) r.ref = c->slot_id();
  return r;
}

Object* Value::object() const {
  return kind == Kind::Object ? Handle<Object>::from_id(ref).get() : nullptr;
}

Component* Value::component() const {
  return kind == Kind::Component ? Handle<Component>::from_id(ref).get() : nullptr;
}

namespace {
std::string number(double x) {
  char buf[64];
  // Six significant digits: 0.5 stays 0.5, but 1234567 becomes 1.23457e+06, so the text may not
  // read back as the same number.
  std::snprintf(buf, sizeof buf, "%.6g", x);
  return buf;
}
}  // namespace

std::string Value::describe() const {
  switch (kind) {
    case Kind::None:
      return "nothing";
    case Kind::Bool:
      return b ? "true" : "false";
    case Kind::Int:
      return std::to_string(i);
    case Kind::Float:
      return number(f);
    case Kind::String:
      return "\"" + s + "\"";
    case Kind::Vec3:
      return "(" + number(v.x) + ", " + number(v.y) + ", " + number(v.z) + ")";
    case Kind::Quat:
      return "(" + number(q.w) + ", " + number(q.x) + ", " + number(q.y) + ", " + number(q.z) + ")";
    case Kind::Object: {
      Object* o = object();
      return o ? "object \"" + o->name() + "\"" : "null";
    }
    case Kind::Component: {
      Component* c = component();
      return c ? std::string(c->type_name()) + " on \"" + c->object().name() + "\"" : "null";
    }
    case Kind::Asset:
      return asset ? std::string(asset_kind_name(asset_kind)) : "null";
    case Kind::List: {
      std::string out = "[";
      // Elements describe themselves, so lists nest: [1, [2, 3]].
      for (size_t k = 0; k < list.size(); ++k) out += (k ? ", " : "") + list[k].describe();
      return out + "]";
    }
  }
  // Every named kind has returned by here.
  return "?";
}

}  // namespace engine
