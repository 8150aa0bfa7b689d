#pragma once

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/value.h"

namespace engine {

class Component;
class Object;
struct TypeInfo;

// What a field holds, as the content loader and scripts must read and write it.
enum class FieldKind {
  Bool,
  Int,
  Float,
  String,
  Vec3,
  Quat,
  Enum,
  ObjectRef,     // Handle<Object>: a name or path in the content
  ComponentRef,  // Handle<C>: the C on the named object
  Asset,         // const Material* and friends: a name (or a path, for templates)
  Binding,       // an interface binding: object, component type, operation, argument
  List,          // std::vector of one of the above
};

enum class ArgKind { None, Int, Float, Bool, String };

// A call that an interface control makes: an operation of a component on an object, with an
// optional argument written in the content.
struct Binding {
  Handle<Object> target;
  std::string component;  // type name, as registered
  std::string operation;
  Value arg;  // Kind::None when the operation takes no argument
};

// The numbers the loader accepts for a field: the value of a number, or each of the three of a
// vector. The same table prints the component reference (ratgame --describe).
struct FieldRange {
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
  bool above = false;  // min itself is refused: "above 0"

  bool contains(double x) const { return (above ? x > min : x >= min) && x <= max; }
  // "from 0 to 1", "above 0", "at least 0", "at most 10"
  std::string describe() const;
};

// Positions, offsets and angles beyond this are a typo or a broken tool, never a level: every
// vector and rotation field takes it unless its table says otherwise.
inline constexpr double kCoordinateLimit = 1e6;

struct FieldInfo {
  std::string name;
  FieldKind kind = FieldKind::Int;
  FieldKind element_kind = FieldKind::Int;  // for lists
  AssetKind asset_kind = AssetKind::Material;
  std::string ref_type_name;                   // for component references, the C++ type's name
  std::function<Component*(Object&)> find_on;  // for component references
  std::vector<std::pair<std::string, int>> enum_names;
  bool is_static = false;  // a class-wide flag: one value for the whole program
  bool optional = false;   // may be left unset (null in content): std::optional
  std::optional<FieldRange> range;
  // `self` is the component; null for static fields.
  std::function<Value(Component*)> get;
  std::function<void(Component*, const Value&)> set;
};

struct OperationInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const Value&)> call;
};

struct TypeInfo {
  std::string name;
  std::type_index cpp_type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;

  const FieldInfo* field(std::string_view n) const;
  const OperationInfo* operation(std::string_view n) const;
};

// How a C++ field type maps onto a Value. Specialised below for every type a component may
// register.
template <class M, class Enable = void>
struct ValueTraits;

template <>
struct ValueTraits<bool> {
  static constexpr FieldKind kind = FieldKind::Bool;
  static Value to(bool x) { return Value::of_bool(x); }
  static bool from(const Value& v, bool& out) {
    if (v.kind != Value::Kind::Bool) return false;
    out = v.b;
    return true;
  }
};

template <class M>
struct ValueTraits<M, std::enable_if_t<std::is_integral_v<M> && !std::is_same_v<M, bool>>> {
  static constexpr FieldKind kind = FieldKind::Int;
  static Value to(M x) { return Value::of_int(static_cast<int64_t>(x)); }
  static bool from(const Value& v, M& out) {
    if (v.kind != Value::Kind::Int) return false;
    out = static_cast<M>(v.i);
    return true;
  }
};

template <class M>
struct ValueTraits<M, std::enable_if_t<std::is_floating_point_v<M>>> {
  static constexpr FieldKind kind = FieldKind::Float;
  static Value to(M x) { return Value::of_float(static_cast<double>(x)); }
  static bool from(const Value& v, M& out) {
    if (v.kind != Value::Kind::Float && v.kind != Value::Kind::Int) return false;
    out = static_cast<M>(v.kind == Value::Kind::Int ? static_cast<double>(v.i) : v.f);
    return true;
  }
};

template <>
struct ValueTraits<std::string> {
  static constexpr FieldKind kind = FieldKind::String;
  static Value to(const std::string& x) { return Value::of_string(x); }
  static bool from(const Value& v, std::string& out) {
    if (v.kind != Value::Kind::String) return false;
    out = v.s;
    return true;
  }
};

template <>
struct ValueTraits<Vec3> {
  static constexpr FieldKind kind = FieldKind::Vec3;
  static Value to(const Vec3& x) { return Value::of_vec3(x); }
  static bool from(const Value& v, Vec3& out) {
    if (v.kind != Value::Kind::Vec3) return false;
    out = v.v;
    return true;
  }
};

template <>
struct ValueTraits<Quat> {
  static constexpr FieldKind kind = FieldKind::Quat;
  static Value to(const Quat& x) { return Value::of_quat(x); }
  static bool from(const Value& v, Quat& out) {
    if (v.kind != Value::Kind::Quat) return false;
    out = v.q;
    return true;
  }
};

template <>
struct ValueTraits<Handle<Object>> {
  static constexpr FieldKind kind = FieldKind::ObjectRef;
  static Value to(const Handle<Object>& h) {
    Value r;
    r.kind = Value::Kind::Object;
    r.ref = h.id();
    return r;
  }
  static bool from(const Value& v, Handle<Object>& out) {
    if (v.kind == Value::Kind::None) {
      out = nullptr;
      return true;
    }
    if (v.kind != Value::Kind::Object) return false;
    out = Handle<Object>::from_id(v.ref);
    return true;
  }
};

template <class C>
struct ValueTraits<Handle<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  static constexpr FieldKind kind = FieldKind::ComponentRef;
  static Value to(const Handle<C>& h) {
    Value r;
    r.kind = Value::Kind::Component;
    r.ref = h.id();
    return r;
  }
  static bool from(const Value& v, Handle<C>& out) {
    if (v.kind == Value::Kind::None) {
      out = nullptr;
      return true;
    }
    if (v.kind != Value::Kind::Component) return false;
    auto* c = dynamic_cast<C*>(v.component());
    if (!c) return false;
    out = Handle<C>(c);
    return true;
  }
};

template <class A>
struct AssetKindOf;
template <>
struct AssetKindOf<Material> {
  static constexpr AssetKind kind = AssetKind::Material;
};
template <>
struct AssetKindOf<AnimationClip> {
  static constexpr AssetKind kind = AssetKind::AnimationClip;
};
template <>
struct AssetKindOf<Sound> {
  static constexpr AssetKind kind = AssetKind::Sound;
};
template <>
struct AssetKindOf<Mesh> {
  static constexpr AssetKind kind = AssetKind::Mesh;
};
template <>
struct AssetKindOf<PhysicsMaterial> {
  static constexpr AssetKind kind = AssetKind::PhysicsMaterial;
};
template <>
struct AssetKindOf<TemplateAsset> {
  static constexpr AssetKind kind = AssetKind::Template;
};

template <class A>
struct ValueTraits<const A*, std::void_t<decltype(AssetKindOf<A>::kind)>> {
  static constexpr FieldKind kind = FieldKind::Asset;
  static Value to(const A* a) { return Value::of_asset(AssetKindOf<A>::kind, a); }
  static bool from(const Value& v, const A*& out) {
    if (v.kind == Value::Kind::None) {
      out = nullptr;
      return true;
    }
    if (v.kind != Value::Kind::Asset || v.asset_kind != AssetKindOf<A>::kind) return false;
    out = static_cast<const A*>(v.asset);
    return true;
  }
};

// Bindings travel as a list value of [object, component name, operation name, argument].
template <>
struct ValueTraits<Binding> {
  static constexpr FieldKind kind = FieldKind::Binding;
  static Value to(const Binding& b);
  static bool from(const Value& v, Binding& out);
};

template <class E>
struct ValueTraits<std::vector<E>> {
  static constexpr FieldKind kind = FieldKind::List;
  static constexpr FieldKind element_kind = ValueTraits<E>::kind;
  static Value to(const std::vector<E>& xs) {
    Value r;
    r.kind = Value::Kind::List;
    r.list.reserve(xs.size());
    for (const auto& x : xs) r.list.push_back(ValueTraits<E>::to(x));
    return r;
  }
  static bool from(const Value& v, std::vector<E>& out) {
    if (v.kind != Value::Kind::List) return false;
    std::vector<E> tmp(v.list.size());
    for (size_t i = 0; i < v.list.size(); ++i) {
      if (!ValueTraits<E>::from(v.list[i], tmp[i])) return false;
    }
    out = std::move(tmp);
    return true;
  }
};

// A value that may be absent: null in content, "nothing" to scripts.
template <class M>
struct ValueTraits<std::optional<M>> {
  static constexpr FieldKind kind = ValueTraits<M>::kind;
  static Value to(const std::optional<M>& x) { return x ? ValueTraits<M>::to(*x) : Value::none(); }
  static bool from(const Value& v, std::optional<M>& out) {
    if (v.kind == Value::Kind::None) {
      out.reset();
      return true;
    }
    M inner{};
    if (!ValueTraits<M>::from(v, inner)) return false;
    out = std::move(inner);
    return true;
  }
};

template <class M>
inline constexpr bool kIsOptional = false;
template <class M>
inline constexpr bool kIsOptional<std::optional<M>> = true;

template <class M>
void describe_references(FieldInfo& info) {
  if constexpr (requires { ValueTraits<M>::element_kind; }) {
    info.element_kind = ValueTraits<M>::element_kind;
    describe_references<typename M::value_type>(info);
    info.kind = FieldKind::List;
  } else if constexpr (ValueTraits<M>::kind == FieldKind::ComponentRef) {
    using C = std::remove_pointer_t<decltype(std::declval<M>().get())>;
    info.ref_type_name = typeid(C).name();
    info.find_on = [](Object& o) -> Component* { return find_component_on<C>(o); };
  } else if constexpr (ValueTraits<M>::kind == FieldKind::Asset) {
    info.asset_kind = AssetKindOf<std::remove_cv_t<std::remove_pointer_t<M>>>::kind;
  }
}

// Defined in object.h; declared here so that component references can be resolved.
template <class C>
Component* find_component_on(Object& o);

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class M>
  TypeBuilder& field(const char* name, M T::*member) {
    FieldInfo f;
    f.name = name;
    f.kind = ValueTraits<M>::kind;
    describe_references<M>(f);
    f.get = [member](Component* self) {
      return ValueTraits<M>::to(static_cast<T*>(self)->*member);
    };
    f.set = [member](Component* self, const Value& v) {
      ValueTraits<M>::from(v, static_cast<T*>(self)->*member);
    };
    f.optional = kIsOptional<M>;
    add_field(std::move(f));
    return *this;
  }

  // A class-wide flag (static member): one value for the program, readable and writable from
  // content and scripts like any other field of the type.
  template <class M>
  TypeBuilder& static_field(const char* name, M* variable) {
    FieldInfo f;
    f.name = name;
    f.kind = ValueTraits<M>::kind;
    f.is_static = true;
    describe_references<M>(f);
    f.get = [variable](Component*) { return ValueTraits<M>::to(*variable); };
    f.set = [variable](Component*, const Value& v) { ValueTraits<M>::from(v, *variable); };
    add_field(std::move(f));
    return *this;
  }

  // An enumeration field, written in content by its value names.
  template <class E>
  TypeBuilder& enum_field(const char* name, E T::*member,
                          std::vector<std::pair<std::string, int>> names) {
    FieldInfo f;
    f.name = name;
    f.kind = FieldKind::Enum;
    f.enum_names = std::move(names);
    f.get = [member](Component* self) {
      return Value::of_int(static_cast<int64_t>(static_cast<T*>(self)->*member));
    };
    f.set = [member](Component* self, const Value& v) {
      if (v.kind == Value::Kind::Int) static_cast<T*>(self)->*member = static_cast<E>(v.i);
    };
    add_field(std::move(f));
    return *this;
  }

  // The range of the field registered last: content outside it is refused by the loader.
  TypeBuilder& range(double min, double max) { return set_range({min, max, false}); }
  TypeBuilder& at_least(double min) {
    return set_range({min, std::numeric_limits<double>::infinity(), false});
  }
  TypeBuilder& above(double min) {
    return set_range({min, std::numeric_limits<double>::infinity(), true});
  }

  // An operation that bindings, delayed calls and scripts call by name.
  TypeBuilder& op(const char* name, void (T::*fn)()) {
    return add_op(name, ArgKind::None,
                  [fn](Component& c, const Value&) { (static_cast<T&>(c).*fn)(); });
  }
  TypeBuilder& op(const char* name, void (T::*fn)(int)) {
    return add_op(name, ArgKind::Int, [fn](Component& c, const Value& v) {
      (static_cast<T&>(c).*fn)(static_cast<int>(v.as_number()));
    });
  }
  TypeBuilder& op(const char* name, void (T::*fn)(float)) {
    return add_op(name, ArgKind::Float, [fn](Component& c, const Value& v) {
      (static_cast<T&>(c).*fn)(static_cast<float>(v.as_number()));
    });
  }
  TypeBuilder& op(const char* name, void (T::*fn)(bool)) {
    return add_op(name, ArgKind::Bool, [fn](Component& c, const Value& v) {
      (static_cast<T&>(c).*fn)(v.kind == Value::Kind::Bool ? v.b : v.as_number() != 0.0);
    });
  }
  TypeBuilder& op(const char* name, void (T::*fn)(const std::string&)) {
    return add_op(name, ArgKind::String,
                  [fn](Component& c, const Value& v) { (static_cast<T&>(c).*fn)(v.s); });
  }

 private:
  void add_field(FieldInfo f) {
    if (is_coordinate(f)) f.range = FieldRange{-kCoordinateLimit, kCoordinateLimit, false};
    for (size_t i = 0; i < info_.fields.size(); ++i) {
      if (info_.fields[i].name == f.name) {
        info_.fields[i] = std::move(f);  // a subclass re-registering a field replaces the base's
        last_field_ = i;
        return;
      }
    }
    info_.fields.push_back(std::move(f));
    last_field_ = info_.fields.size() - 1;
  }
  static bool is_coordinate(const FieldInfo& f) {
    const FieldKind k = f.kind == FieldKind::List ? f.element_kind : f.kind;
    return k == FieldKind::Vec3 || k == FieldKind::Quat;
  }
  TypeBuilder& set_range(FieldRange r) {
    if (last_field_ < info_.fields.size()) info_.fields[last_field_].range = r;
    return *this;
  }
  TypeBuilder& add_op(const char* name, ArgKind arg,
                      std::function<void(Component&, const Value&)> call) {
    OperationInfo o{name, arg, std::move(call)};
    for (auto& existing : info_.operations) {
      if (existing.name == o.name) {
        existing = std::move(o);
        return *this;
      }
    }
    info_.operations.push_back(std::move(o));
    return *this;
  }
  TypeInfo& info_;
  size_t last_field_ = static_cast<size_t>(-1);
};

// Every component class that content, bindings, delayed calls or scripts can name. Each class
// registers itself in one function, `static void describe(TypeBuilder<T>&)`; a subclass lists
// its base so that the base's fields and operations are inherited.
class Registry {
 public:
  static Registry& global();

  template <class T>
  TypeInfo& add(std::string name) {
    auto info = std::make_unique<TypeInfo>();
    info->name = std::move(name);
    info->cpp_type = typeid(T);
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
      info->create = [] { return std::unique_ptr<Component>(new T()); };
    }
    TypeBuilder<T> builder(*info);
    if constexpr (requires { T::describe(builder); }) T::describe(builder);
    return insert(std::move(info));
  }

  // Registers T with the fields and operations already registered for its base class.
  template <class T, class Base>
  TypeInfo& add_derived(std::string name) {
    static_assert(std::is_base_of_v<Base, T>);
    const TypeInfo* base = find(typeid(Base));
    auto info = std::make_unique<TypeInfo>();
    if (base) {
      info->fields = base->fields;
      info->operations = base->operations;
    }
    info->name = std::move(name);
    info->cpp_type = typeid(T);
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
      info->create = [] { return std::unique_ptr<Component>(new T()); };
    }
    TypeBuilder<T> builder(*info);
    // A subclass without a describe of its own finds only the base's, which takes the base's
    // builder and so is not called again here.
    if constexpr (requires { T::describe(builder); }) T::describe(builder);
    return insert(std::move(info));
  }

  const TypeInfo* find(std::string_view name) const;
  const TypeInfo* find(std::type_index type) const;
  template <class T>
  const TypeInfo* find() const {
    return find(std::type_index(typeid(T)));
  }
  std::vector<const TypeInfo*> all() const;

 private:
  TypeInfo& insert(std::unique_ptr<TypeInfo> info);
  std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> by_name_;
  std::map<std::type_index, TypeInfo*> by_type_;
};

}  // namespace engine
