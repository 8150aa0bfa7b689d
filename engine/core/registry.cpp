/*
 * Looks up component types by name or C++ type, and their fields and operations by name, with null
 * for an unknown one. It also words number ranges for people and carries bindings to and from
 * Value.
 */
#include "engine/core/registry.h"

#include <cmath>
#include <cstdio>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {
namespace {

std::string bound(double x) {
  char buf[32];
  // Ten digits keep 1000000 as it is, where plain %g would print 1e+06.
  std::snprintf(buf, sizeof buf, "%.10g", x);
  return buf;
}

}  // namespace

// An infinite bound counts as absent: min 2 without a max reads "at least 2", or "above 2" when
// above is set.
std::string FieldRange::describe() const {
  const bool low = std::isfinite(min);
  const bool high = std::isfinite(max);
  if (low && high) return "from " + bound(min) + " to " + bound(max);
  if (low) return (above ? "above " : "at least ") + bound(min);
  if (high) return "at most " + bound(max);
  return "any";
}

// The result points into the fields vector, so it holds only until that vector changes.
const FieldInfo* TypeInfo::field(std::string_view n) const {
  for (const auto& f : fields) {
    if (f.name == n) return &f;
  }
  return nullptr;
}

const OperationInfo* TypeInfo::operation(std::string_view n) const {
  for (const auto& o : operations) {
    if (o.name == n) return &o;
  }
  return nullptr;
}

Registry& Registry::global() {
  static Registry r;
  return r;
}

TypeInfo& Registry::insert(std::unique_ptr<TypeInfo> info) {
  // by_name_ owns the type and by_type_ only points to it, so the address is taken before info is
  // moved.
  TypeInfo* raw = info.get();
  by_type_[raw->cpp_type] = raw;
  // Registering a name again replaces the earlier type (tests re-register freely).
  by_name_[raw->name] = std::move(info);
  return *raw;
}

const TypeInfo* Registry::find(std::string_view name) const {
  auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : it->second.get();
}

const TypeInfo* Registry::find(std::type_index type) const {
  auto it = by_type_.find(type);
  return it == by_type_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::all() const {
  std::vector<const TypeInfo*> out;
  for (const auto& [name, info] : by_name_) out.push_back(info.get());
  return out;
}

Value ValueTraits<Binding>::to(const Binding& b) {
  Value r;
  r.kind = Value::Kind::List;
  r.list.push_back(ValueTraits<Handle<Object>>::to(b.target));
  r.list.push_back(Value::of_string(b.component));
  r.list.push_back(Value::of_string(b.operation));
  r.list.push_back(b.arg);
  return r;
}

bool ValueTraits<Binding>::from(const Value& v, Binding& out) {
  // to() writes four entries even without an argument, so a list of another length is refused.
  if (v.kind != Value::Kind::List || v.list.size() != 4) return false;
  // Filled aside, so that a refusal halfway leaves out untouched.
  Binding b;
  if (!ValueTraits<Handle<Object>>::from(v.list[0], b.target)) return false;
  if (v.list[1].kind != Value::Kind::String || v.list[2].kind != Value::Kind::String) return false;
  b.component = v.list[1].s;
  b.operation = v.list[2].s;
  b.arg = v.list[3];
  out = std::move(b);
  return true;
}

}  // namespace engine
