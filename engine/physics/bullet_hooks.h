#pragma once

// Bullet's process-wide hooks that the physics layer needs: manifolds that gain their first
// point or lose their last (volume and contact events), and how two materials combine (players
// expect a bouncy ball to bounce on a plain floor: the average, not Bullet's product).
//
// The hooks are installed while at least one layer world exists and serve only the objects of
// layer worlds; anything else (a raw Bullet world in the same process) is handed to whatever was
// installed before, Bullet's defaults unless someone set their own. The last layer world to go
// puts back what it found.

class btCollisionObject;

namespace engine {
class PhysicsWorld;
}

namespace engine::physics_detail {

// Marks a Bullet object as the layer's (its user pointer then names an Actor).
void mark_as_layer_object(btCollisionObject& object);
bool is_layer_object(const btCollisionObject& object);

void attach_bullet_hooks(PhysicsWorld& world);
void detach_bullet_hooks(PhysicsWorld& world);

}  // namespace engine::physics_detail
