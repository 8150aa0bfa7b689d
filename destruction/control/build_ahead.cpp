#include "destruction/control/build_ahead.h"

#include <vector>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"

namespace destruction {
namespace {

void CollectSwitchedOff(engine::Object& o, std::vector<engine::Object*>& out) {
  for (engine::Object* child : o.children()) {
    if (!child->active_self()) out.push_back(child);
    CollectSwitchedOff(*child, out);
  }
}

}  // namespace

void BuildAhead(engine::Object& root) {
  engine::World& world = root.world();
  // Made at load only, so the list may allocate.
  std::vector<engine::Object*> switchedOff;
  CollectSwitchedOff(root, switchedOff);
  // Parents before children, so that each part wakes inside an active parent.
  for (engine::Object* part : switchedOff) part->set_active(true);
  engine::PhysicsWorld::of(world).flush();
  for (auto it = switchedOff.rbegin(); it != switchedOff.rend(); ++it) (*it)->set_active(false);
}

}  // namespace destruction
