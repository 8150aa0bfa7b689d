/*
 * Adds the destruction component types to a registry, each under a string name. Each add_derived
 * call names a type and the base it builds on, and that base is added by an earlier line. The
 * order runs from the shared bases through controllers and scene tools to the pieces, their
 * groups, and last the example props.
 */
#include "destruction/register_destruction_components.h"

#include "destruction/control/ball.h"
#include "destruction/control/break_trigger.h"
#include "destruction/control/brix_main.h"
#include "destruction/control/brix_physics.h"
#include "destruction/control/cargo.h"
#include "destruction/control/explosion_sphere_controller.h"
#include "destruction/control/fps_controller_singleton.h"
#include "destruction/control/launcher.h"
#include "destruction/control/load_examples.h"
#include "destruction/control/physics_controller.h"
#include "destruction/control/physics_controller_cargo.h"
#include "destruction/control/projectile.h"
#include "destruction/control/structure_bonds.h"
#include "destruction/pieces/example_breakables.h"
#include "destruction/pieces/physics_controller_child.h"
#include "destruction/pieces/physics_controller_dl0.h"
#include "destruction/pieces/physics_controller_dl0_cargo.h"
#include "destruction/pieces/physics_controller_dl1.h"
#include "destruction/pieces/physics_controller_dl2.h"
#include "destruction/pieces/physics_controller_dl3.h"
#include "destruction/pieces/physics_controller_master.h"

namespace destruction {

// A new type goes below its base. Barrel_DL0, for instance, rests on a chain of five earlier
// entries: Brix_Main, Brix_Physics, PhysicsController_Child, PhysicsController_DL0 and
// PhysicsController_DL0_Cargo.
void register_destruction_components(engine::Registry& registry) {
  // Bases first: a derived type starts from the fields and operations of its base.
  registry.add<Brix_Main>("Brix_Main");
  registry.add_derived<Brix_Physics, Brix_Main>("Brix_Physics");

  // The string is written separately from the type, so renaming a class leaves its registered name
  // unchanged.
  registry.add_derived<PhysicsController, Brix_Physics>("PhysicsController");
  registry.add_derived<PhysicsController_Cargo, PhysicsController>("PhysicsController_Cargo");
  registry.add_derived<Cargo, Brix_Main>("Cargo");
  // Plain add names no base, so such a type takes over no fields or operations from another entry.
  registry.add<FPSController_Singleton>("FPSController_Singleton");
  registry.add_derived<FPSController_Singleton_Extended, FPSController_Singleton>(
      "FPSController_Singleton_Extended");
  registry.add_derived<ExplosionSphereController, Brix_Main>("ExplosionSphereController");
  registry.add_derived<ExplosionSphereController_Extended, ExplosionSphereController>(
      "ExplosionSphereController_Extended");
  registry.add<BreakTrigger>("BreakTrigger");
  registry.add<Launcher>("Launcher");
  registry.add_derived<Projectile, Brix_Main>("Projectile");
  registry.add_derived<projectile_Explosive, Projectile>("projectile_Explosive");
  registry.add<LoadExamples>("LoadExamples");
  registry.add<Ball>("Ball");
  registry.add<StructureBonds>("StructureBonds");

  // Pieces and groups are two branches of Brix_Physics: single pieces build on
  // PhysicsController_Child, the groups that hold them on PhysicsController_Master.
  registry.add_derived<PhysicsController_Child, Brix_Physics>("PhysicsController_Child");
  registry.add_derived<PhysicsController_DL0, PhysicsController_Child>("PhysicsController_DL0");
  // Adds the cargo fields and SpawnCargo on top of the level-0 entry, so it has to follow that
  // entry.
  registry.add_derived<PhysicsController_DL0_Cargo, PhysicsController_DL0>(
      "PhysicsController_DL0_Cargo");
  registry.add_derived<PhysicsController_DL1, PhysicsController_Child>("PhysicsController_DL1");
  registry.add_derived<PhysicsController_DL2, PhysicsController_Child>("PhysicsController_DL2");
  registry.add_derived<PhysicsController_DL3, PhysicsController_Child>("PhysicsController_DL3");
  registry.add_derived<PhysicsController_Master, Brix_Physics>("PhysicsController_Master");
  // Declares no fields of its own; EnableChildren and the collider and player settings come from
  // the PhysicsController_Master entry above.
  registry.add_derived<PhysicsController_DL1_Master, PhysicsController_Master>(
      "PhysicsController_DL1_Master");
  registry.add_derived<PhysicsController_DL2_Master, PhysicsController_Master>(
      "PhysicsController_DL2_Master");

  // The props build on the finished destruction types. Barrel and Egg each have seven entries: a
  // controller, pieces for levels 0 to 3, and groups for levels 1 and 2.
  registry.add_derived<Barrel_Controller, PhysicsController_Cargo>("Barrel_Controller");
  registry.add_derived<Barrel_DL0, PhysicsController_DL0_Cargo>("Barrel_DL0");
  registry.add_derived<Barrel_DL1, PhysicsController_DL1>("Barrel_DL1");
  registry.add_derived<Barrel_DL1_Master, PhysicsController_DL1_Master>("Barrel_DL1_Master");
  registry.add_derived<Barrel_DL2, PhysicsController_DL2>("Barrel_DL2");
  registry.add_derived<Barrel_DL2_Master, PhysicsController_DL2_Master>("Barrel_DL2_Master");
  registry.add_derived<Barrel_DL3, PhysicsController_DL3>("Barrel_DL3");
  // Cube01 has four entries: it builds on the plain controller and level-0 piece instead of the
  // cargo variants, and has no level-2 or level-3 type of its own.
  registry.add_derived<Cube01_Controller, PhysicsController>("Cube01_Controller");
  registry.add_derived<Cube01_DL0, PhysicsController_DL0>("Cube01_DL0");
  registry.add_derived<Cube01_DL1, PhysicsController_DL1>("Cube01_DL1");
  registry.add_derived<Cube01_DL1_Master, PhysicsController_DL1_Master>("Cube01_DL1_Master");
  registry.add_derived<Egg_Controller, PhysicsController_Cargo>("Egg_Controller");
  registry.add_derived<Egg_DL0, PhysicsController_DL0_Cargo>("Egg_DL0");
  registry.add_derived<Egg_DL1, PhysicsController_DL1>("Egg_DL1");
  registry.add_derived<Egg_DL1_Master, PhysicsController_DL1_Master>("Egg_DL1_Master");
  registry.add_derived<Egg_DL2, PhysicsController_DL2>("Egg_DL2");
  registry.add_derived<Egg_DL2_Master, PhysicsController_DL2_Master>("Egg_DL2_Master");
  registry.add_derived<Egg_DL3, PhysicsController_DL3>("Egg_DL3");
}

}  // namespace destruction
