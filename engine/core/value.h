#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {

// What a registered field or an operation argument holds, seen from outside the component:
// by the content loader, delayed calls, interface bindings and scripts.
struct Value {
  enum class Kind { None, Bool, Int, Float, String, Vec3, Quat, Object, Component, Asset, List };
  Kind kind = Kind::None;
  bool b = false;
  int64_t i = 0;
  double f = 0.0;
  std::string s;
  Vec3 v{0.0f};
  Quat q{1.0f, 0.0f, 0.0f, 0.0f};
  SlotTable::Id ref{};          // Object or Component
  const void* asset = nullptr;  // Asset
  AssetKind asset_kind = AssetKind::Material;
  std::vector<Value> list;

  static Value none() { return {}; }
  static Value of_bool(bool x) {
    Value r;
    r.kind = Kind::Bool;
    r.b = x;
    return r;
  }
  static Value of_int(int64_t x) {
    Value r;
    r.kind = Kind::Int;
    r.i = x;
    return r;
  }
  static Value of_float(double x) {
    Value r;
    r.kind = Kind::Float;
    r.f = x;
    return r;
  }
  static Value of_string(std::string x) {
    Value r;
    r.kind = Kind::String;
    r.s = std::move(x);
    return r;
  }
  static Value of_vec3(Vec3 x) {
    Value r;
    r.kind = Kind::Vec3;
    r.v = x;
    return r;
  }
  static Value of_quat(Quat x) {
    Value r;
    r.kind = Kind::Quat;
    r.q = x;
    return r;
  }
  static Value of_object(Object* o);
  static Value of_component(Component* c);
  static Value of_asset(AssetKind k, const void* a) {
    Value r;
    r.kind = Kind::Asset;
    r.asset_kind = k;
    r.asset = a;
    return r;
  }

  Object* object() const;        // null unless an Object value that still resolves
  Component* component() const;  // null unless a Component value that still resolves
  bool is_number() const { return kind == Kind::Int || kind == Kind::Float || kind == Kind::Bool; }
  double as_number() const {
    return kind == Kind::Int ? static_cast<double>(i) : kind == Kind::Bool ? (b ? 1.0 : 0.0) : f;
  }
  // A readable form for messages: 3, 0.5, true, "text", (1, 2, 3), object "Door_01", null.
  std::string describe() const;
};

}  // namespace engine
