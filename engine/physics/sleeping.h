#pragma once

// When bodies fall asleep. Bullet's rule, with a time of each layer body's own: a body slower
// than both of its thresholds (RigidBody::sleep_threshold, angular_sleep_threshold) for its
// RigidBody::sleep_time, with everything it touches, sleeps until something wakes it. Bullet
// keeps one time for the whole process (gDeactivationTime, 2 s); the pieces of a break settle
// sooner than that would let them rest, and a raw Bullet world in the same process keeps its
// own. Here a layer body counts its slow time faster by the ratio of the two times instead.

#include <LinearMath/btAlignedObjectArray.h>
#include <LinearMath/btScalar.h>

class btRigidBody;

namespace engine::physics_detail {

// Keeps a layer body's own sleeping time on its Bullet body, where the end of each step reads
// it without reaching into the layer's state for every body.
void keep_sleep_time(btRigidBody& body, float seconds);

// What Bullet's dynamics world does for its non-static bodies at the end of each step.
void update_activation_state(btAlignedObjectArray<btRigidBody*>& bodies, btScalar step);

}  // namespace engine::physics_detail
