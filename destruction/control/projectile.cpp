/*
 * Ends a shot's flight and sends its body back to the launcher. Enabling the shot sets its return
 * time and looks the launcher up; OnFrame calls the virtual Restack when the time is past, so each
 * kind of shot reaches its own pool. An explosive shot can end sooner, through a contact that
 * leads to Strike.
 */
#include "destruction/control/projectile.h"

#include "destruction/control/launcher.h"
#include "destruction/pieces/physics_controller_child.h"
#include "engine/core/world.h"

namespace destruction {

void Projectile::describe(engine::TypeBuilder<Projectile>& t) {
  t.field("lifetime", &Projectile::lifetime)
      .field("temptime", &Projectile::temptime)
      .field("launcher", &Projectile::launcher)
      .op("Restack", &Projectile::Restack);
}

void Projectile::OnEnable() {
  // Enabled at 3.0 with a lifetime of 10, the shot goes back on the first frame later than 13.0.
  temptime = world().time().game_time + lifetime;
  engine::Object* holder = world().find_with_tag("Launcher");
  // Without a tagged holder the handle is null, and Restack then just deactivates the shot.
  launcher = holder ? holder->get_component<Launcher>() : nullptr;
}

void Projectile::OnFrame() {
  if (world().time().game_time > temptime) Restack();
}

engine::RigidBody* Projectile::OwnBody() {
  if (engine::RigidBody* body = GetRigidbody()) return body;
  return object().get_component<engine::RigidBody>();
}

void Projectile::Restack() {
  Launcher* home = launcher.get();
  engine::RigidBody* body = OwnBody();
  if (home && body) {
    home->PushProjectile(*body);
  } else {
    object().set_active(false);  // nowhere to go back to: at least stop flying
  }
}

void projectile_Explosive::OnContact(const engine::Contact& contact) {
  engine::Object* other = contact.other.get();
  if (!other || !other->compare_tag("Breakable")) return;
  if (auto* piece = other->get_component<PhysicsController_Child>()) {
    Strike(*piece, contact.point);
  } else {
    // A breakable object without a piece component cannot explode, but it still ends the flight.
    Restack();
  }
}

void projectile_Explosive::Strike(PhysicsController_Child& piece, const engine::Vec3& point) {
  if (!object().active_self()) return;  // already back: one shot explodes once
  piece.explodeObjectAt(point);
  Restack();
}

void projectile_Explosive::Restack() {
  Launcher* home = launcher.get();
  engine::RigidBody* body = OwnBody();
  if (home && body) {
    home->PushExplosiveProjectile(*body);
  } else {
    object().set_active(false);
  }
}

}  // namespace destruction
