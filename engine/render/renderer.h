#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace engine {

// Draws a mesh at its object's placement, one material per slot of the mesh.
class Renderer : public Component {
 public:
  const Mesh* mesh = nullptr;
  std::vector<const Material*> materials;
  bool cast_shadows = true;
  bool visible = true;

  static void describe(TypeBuilder<Renderer>& t);

  // The material of a slot, or null past the last one.
  const Material* material(size_t slot = 0) const {
    return slot < materials.size() ? materials[slot] : nullptr;
  }
  // What a player sees: visible, enabled and on an object active in the scene.
  bool is_drawn() const { return visible && mesh && is_active_and_enabled(); }
};

}  // namespace engine
