/*
 * Gives the prop's level-0 cargo pieces something to release, made at load and kept inactive. The
 * base OnLoad calls SetProperties, whose override sends each child to StackCargo once the base has
 * made the groups. A piece with its own cargo holds that object directly; the others draw a kind
 * and remember its stack number, which PopCargo later takes. PropSeed makes the draws repeatable
 * for a given run and prop.
 */
#include "destruction/control/physics_controller_cargo.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "destruction/control/build_ahead.h"
#include "destruction/pieces/physics_controller_dl0_cargo.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"

namespace destruction {

void PhysicsController_Cargo::OnLoad() {
  // Must come before the base OnLoad, which already fills these stacks through SetProperties;
  // PushCargo ignores a number that has no stack.
  cargoStack.assign(cargoObjects.size(), {});
  // All pieces may draw the same kind, so every stack has room for one cargo per child.
  for (auto& stack : cargoStack) stack.reserve(object().child_count());
  PhysicsController::OnLoad();
}

void PhysicsController_Cargo::SetProperties() {
  // The base goes first because overrideMass sets the piece's mass outright. With an objectMass of
  // 250 and a cargo of 20 the piece ends at 270; in the other order the 20 would be lost.
  PhysicsController::SetProperties();
  int index = 0;
  // The index counts every child, including those that get no cargo, so a piece's draw depends on
  // its place among the children.
  for (engine::Object* child : object().children()) StackCargo(*child, index++);
}

void PhysicsController_Cargo::StackCargo(engine::Object& child, int randomSeed) {
  if (cargoObjects.empty()) {
    engine::log_line("Need to add cargo objects to array");
    return;
  }
  auto* piece = child.get_component<PhysicsController_DL0_Cargo>();
  if (!piece) {
    engine::log_line("PhysicsController_Cargo on \"" + object().name() + "\": child \"" +
                     child.name() + "\" is not a level-0 cargo piece; it gets no cargo");
    return;
  }
  engine::RigidBody* childBody = child.get_component<engine::RigidBody>();
  const engine::Vec3 position = object().position();
  const engine::Quat rotation = object().rotation();
  if (piece->useLocalCargo) {
    if (!piece->_cargoObject) {
      engine::log_line("PhysicsController_Cargo on \"" + object().name() + "\": child \"" +
                       child.name() + "\" uses its own cargo but has no _cargoObject");
      return;
    }
    engine::Object* cargo = world().instantiate(*piece->_cargoObject, position, rotation);
    if (!cargo) return;
    BuildAhead(*cargo);
    // The piece's own cargo goes into no stack, so no stack number is set for it.
    piece->LocalCargoObject(cargo);
    if (auto* body = cargo->get_component<engine::RigidBody>()) {
      if (childBody) childBody->set_mass(childBody->mass + body->mass);
    }
    cargo->set_active(false);
    return;
  }
  // A generator of the prop's own, seeded from the run's seed and the prop: the same run draws
  // the same cargo, two props draw apart, and the game's shared generator is not disturbed.
  // (Seeded from the clock times the piece's index, every prop's first piece drew with seed 0:
  // every barrel released the same cargo, whatever the run's seed.)
  engine::Random draw(PropSeed() + static_cast<uint64_t>(randomSeed));
  // One index picks the template and names the stack, so cargo stack k holds only objects made
  // from cargoObjects[k].
  const int k = draw.range(0, static_cast<int>(cargoObjects.size()));
  if (!cargoObjects[static_cast<size_t>(k)]) {
    engine::log_line(
        "Add cargo to the CargoObjects array and ensure no slots are empty. Use an "
        "empty object as cargo where no cargo is wanted.");
    return;
  }
  engine::Object* cargo =
      world().instantiate(*cargoObjects[static_cast<size_t>(k)], position, rotation);
  if (!cargo) return;
  BuildAhead(*cargo);
  _tempCargo = cargo;
  PushCargo(*cargo, k);
  // The piece remembers the kind, not the object. Each piece adds one cargo to the stack it
  // records, so the stack holds one for each of them, whichever is popped first.
  piece->CargoStackNum(k);
  if (auto* body = cargo->get_component<engine::RigidBody>()) {
    if (childBody) childBody->set_mass(childBody->mass + body->mass);
  }
}

uint64_t PhysicsController_Cargo::PropSeed() const {
  // The shared generator's next draw, read from a copy: where the run stands, left as it is.
  engine::Random run = world().random();
  uint64_t h = 0x9e3779b97f4a7c15ull ^ run.next_u32();
  auto mix = [&h](uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 31;
  };
  // The cast keeps bytes above 127 from being sign-extended where char is signed, so a name gives
  // the same seed on every platform.
  for (const char c : object().name()) mix(static_cast<unsigned char>(c));
  const engine::Vec3 p = object().position();
  // The exact bits of the position are mixed in, so props that share a name but stand apart get
  // different seeds.
  mix(std::bit_cast<uint32_t>(p.x));
  mix(std::bit_cast<uint32_t>(p.y));
  mix(std::bit_cast<uint32_t>(p.z));
  return h;
}

void PhysicsController_Cargo::PushCargo(engine::Object& x, int stackNumber) {
  // An object with a number out of range is left as it is, still active and not stored.
  if (stackNumber < 0 || stackNumber >= static_cast<int>(cargoStack.size())) return;
  x.set_active(false);
  cargoStack[static_cast<size_t>(stackNumber)].push(x);
}

engine::Object* PhysicsController_Cargo::PopCargo(int stackNumber) {
  if (stackNumber < 0 || stackNumber >= static_cast<int>(cargoStack.size())) {
    engine::log_line(
        "Add cargo to the CargoObjects array and ensure no slots are empty. Use an "
        "empty object as cargo where no cargo is wanted.");
    return nullptr;
  }
  engine::Object* cargo = cargoStack[static_cast<size_t>(stackNumber)].pop();
  // Only activation happens here; the cargo still has the placement it was given at load unless it
  // has been moved since.
  if (cargo) cargo->set_active(true);
  return cargo;
}

int PhysicsController_Cargo::CargoInStack(int stackNumber) const {
  if (stackNumber < 0 || stackNumber >= static_cast<int>(cargoStack.size())) return 0;
  return static_cast<int>(cargoStack[static_cast<size_t>(stackNumber)].size());
}

}  // namespace destruction
