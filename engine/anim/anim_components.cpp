/*
 * Registers the two animation components by name, neither with a registered base.
 */
#include "engine/anim/anim_components.h"

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"

namespace engine {

void register_anim_components(Registry& registry) {
  registry.add<Animation>("Animation");
  registry.add<Animator>("Animator");
}

}  // namespace engine
