#include "engine/physics/physics_components.h"

#include <cstdint>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/joystick_mover.h"
#include "engine/physics/rigid_body.h"

namespace engine {

void register_physics_components(Registry& registry) {
  registry.add<RigidBody>("RigidBody");
  registry.add<Collider>("Collider");
  registry.add_derived<BoxCollider, Collider>("BoxCollider");
  registry.add_derived<SphereCollider, Collider>("SphereCollider");
  registry.add_derived<MeshCollider, Collider>("MeshCollider");
  registry.add<CharacterController>("CharacterController");
  registry.add<JoystickMover>("JoystickMover");
}

namespace {

enum class Kind : uint8_t { Other, Collider, RigidBody };

// Asked for every component that comes or goes, thousands of times in a break: most answers
// come from a small table indexed by the class's type_info address, which two classes may
// share a slot of (the later one takes it over).
struct Slot {
  const std::type_info* type = nullptr;
  Kind kind = Kind::Other;
};
Slot g_recent[64];

inline Slot& slot_of(const std::type_info& type) {
  return g_recent[(reinterpret_cast<uintptr_t>(&type) >> 4) & 63];
}

// Out of line, so that the table's answer costs no more than a look.
[[gnu::noinline]] Kind kind_of_class(const Component& component, const std::type_info& type) {
  // One game thread asks, and a program has a few dozen component classes: room for them all
  // from the first question, so that a class first seen in the middle of play costs no
  // allocation.
  static std::vector<std::pair<const std::type_info*, Kind>> known = [] {
    std::vector<std::pair<const std::type_info*, Kind>> v;
    v.reserve(256);
    return v;
  }();
  Kind kind = Kind::Other;
  bool found = false;
  // By address: a class whose type_info were duplicated (across shared libraries) would only
  // be looked up twice.
  for (const auto& [t, k] : known) {
    if (t == &type) {
      kind = k;
      found = true;
      break;
    }
  }
  if (!found) {
    if (dynamic_cast<const Collider*>(&component)) {
      kind = Kind::Collider;
    } else if (dynamic_cast<const RigidBody*>(&component)) {
      kind = Kind::RigidBody;
    }
    known.emplace_back(&type, kind);
  }
  slot_of(type) = {&type, kind};
  return kind;
}

inline Kind kind_of(const Component& component) {
  const std::type_info& type = typeid(component);
  const Slot& slot = slot_of(type);
  return slot.type == &type ? slot.kind : kind_of_class(component, type);
}

}  // namespace

Collider* as_collider(Component& component) {
  return kind_of(component) == Kind::Collider ? static_cast<Collider*>(&component) : nullptr;
}

RigidBody* as_rigid_body(Component& component) {
  return kind_of(component) == Kind::RigidBody ? static_cast<RigidBody*>(&component) : nullptr;
}

const RigidBody* as_rigid_body(const Component& component) {
  return kind_of(component) == Kind::RigidBody ? static_cast<const RigidBody*>(&component)
                                               : nullptr;
}

}  // namespace engine
