#pragma once

#include "engine/core/registry.h"

namespace engine {

// A number that never leaves 0..1. Every write clamps, so a value set from code, from content
// or from a script reads back the same way; NaN reads as 0.
class UnitFloat {
 public:
  UnitFloat(float v = 0.0f) : v_(clamp(v)) {}
  UnitFloat& operator=(float v) {
    v_ = clamp(v);
    return *this;
  }
  operator float() const { return v_; }

  // Written so that NaN fails the first test and lands on 0.
  static float clamp(float v) { return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f; }

 private:
  float v_;
};

template <>
struct ValueTraits<UnitFloat> {
  static constexpr FieldKind kind = FieldKind::Float;
  static Value to(UnitFloat x) { return Value::of_float(static_cast<float>(x)); }
  static bool from(const Value& v, UnitFloat& out) {
    float f = 0.0f;
    if (!ValueTraits<float>::from(v, f)) return false;
    out = f;
    return true;
  }
};

}  // namespace engine
