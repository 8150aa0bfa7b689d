#pragma once

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/physics/collider.h"

namespace engine {

// Which sides a move touched something on.
enum CollisionFlags : uint8_t {
  kCollidedNone = 0,
  kCollidedSides = 1,
  kCollidedAbove = 2,
  kCollidedBelow = 4,
};

// An upright capsule moved by code, not by the simulation: move() sweeps it through the world,
// sliding along walls and climbing steps up to step_offset, and stops on floors no steeper than
// slope_limit. It never falls by itself: whoever moves it applies `gravity` (JoystickMover does).
// Dynamic bodies collide with it as with a wall, except loose ones no heavier than push_mass:
// it walks into those and the simulation pushes them out of its way, as one wades through
// rubble, rather than stopping it behind a stone it cannot stand on. Triggers see it like a
// moving body.
//
// The capsule stands on the object's position plus `center` and does not turn with the object.
// The inherited trigger flag and material have no meaning for it.
class CharacterController : public Collider {
 public:
  float height = 2.0f;  // the whole capsule, caps included; at least 2 * radius
  float radius = 0.5f;
  float step_offset = 0.3f;
  float slope_limit = 45.0f;  // degrees
  float skin_width = 0.02f;   // the gap kept to what it touches
  Vec3 center{0.0f};
  float gravity = 9.81f;   // downward acceleration for those who move it, units per s^2
  float push_mass = 0.0f;  // kg; 0: no dynamic body gives way

  static void describe(TypeBuilder<CharacterController>& t);

  // Moves by `displacement` (world units), as far as the world lets it. Returns CollisionFlags.
  uint8_t move(const Vec3& displacement);
  // Whether the last move ended standing on a floor.
  bool is_grounded() const { return grounded_; }
  uint8_t collision_flags() const { return flags_; }
  // The movement of the last move per physics step time.
  Vec3 velocity() const { return velocity_; }

  void describe_shape(ShapeDesc& out) const override;
  bool shape_matches(const ShapeDesc& built) const override;

 private:
  bool grounded_ = false;
  uint8_t flags_ = kCollidedNone;
  Vec3 velocity_{0.0f};
};

}  // namespace engine
