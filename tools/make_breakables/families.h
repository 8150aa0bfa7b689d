#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "tools/make_breakables/fracture.h"

namespace breakables {

// What a family's cargo kind looks like.
struct CargoKind {
  std::string file;  // under the family's folder, without ".json"
  std::string name;
  bool box = false;   // a box collider that grows back; otherwise a sphere collider
  double size = 0.2;  // edge or diameter, metres
  double mass = 1.0;
  std::string material;
};

// A prop that stands on supports as a structure (StructureBonds): its large pieces are bonded
// where they share a face and anchored where they rest on the ground, y = 0, or on a support.
struct StructureSettings {
  bool on = false;
  std::vector<Polytope> supports;  // static objects it may rest on beside the ground
  // The component's settings, written with the bonds (see StructureBonds).
  double bond_strength = 20000.0;
  double impact_reach = 0.35;
  double explosion_reach = 1.0;
  double explosion_damage = 4000.0;
  double loose_speed = 3.0;
  int island_bodies = 6;
};

// A family of pre-fractured props: the whole object and everything it breaks into, and the
// settings of its controller.
struct Family {
  std::string folder;  // "barrel": templates/destruction/barrel.json and barrel/
  // "Barrel": Barrel_Controller, Barrel_DL0, ...; empty for the base classes (PhysicsController,
  // PhysicsController_DL0, ...), which a prop made from a mesh uses.
  std::string class_prefix;
  int deepest_level = 3;  // the cube stops at 1
  bool cargo = false;
  Piece whole;
  std::string outside_material;
  std::string inside_material;
  int break_strength[3] = {150, 250, 500};  // DL1, DL2, DL3
  bool shrink_colliders = false;
  bool player_can_break = false;
  std::vector<std::string> break_sounds;
  std::vector<CargoKind> cargo_kinds;
  // The mesh file's name for a prop cut from one; empty for the tool's own families.
  std::string mesh_file;
  StructureSettings structure;
  // When given, the large pieces' outer faces take these in turn instead of outside_material,
  // so that the stones of a wall can be told apart.
  std::vector<std::string> outside_tones;
};

// The component types a family's templates carry.
std::string controller_type(const Family& f);
std::string piece_type(const Family& f, int level);
std::string group_type(const Family& f, int level);
// "barrel" -> "Barrel": the prop's object and the start of its pieces' names.
std::string object_name(const Family& f);

// The barrel, the cube and the egg, and the wall and the tower that stand as structures. A barrel
// and an egg break into 8 large pieces, each into 4 smaller ones, each of those into 3 bits of
// debris (1 + 8 + 32 + 96 pieces), every level cut from its parent as compact Voronoi cells of even
// volume, as each piece gets an equal share of its parent's mass; a cube into the 8 cubes of its
// halves.
std::vector<Family> make_families();

}  // namespace breakables
