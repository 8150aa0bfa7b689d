#pragma once

#include "engine/core/math.h"

namespace engine {
class CharacterController;
class Object;
}  // namespace engine

namespace game {

// How the house's characters step toward where a chase puts them this frame: through their
// controller, which slides along walls and stops at doors and furniture; without one (a content
// fault their owner reports) they are set there directly.
void walk_to(engine::Object& body, const engine::Vec3& target,
             engine::CharacterController* controller);

}  // namespace game
