#pragma once

namespace engine {
class Object;
}

namespace destruction {

// Puts a freshly made object that is about to be stored in a pool through the physics world
// once, together with everything inside it that its template keeps switched off (the debris
// inside a smaller piece), and switches those parts off again. Every rigid body, collider shape
// and load step of the object then exists before it is put away, so that enabling it in the
// middle of a break re-adds what was built instead of building it there. `root` must be active.
void BuildAhead(engine::Object& root);

}  // namespace destruction
