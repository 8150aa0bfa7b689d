#pragma once

#include <string_view>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/sequence.h"

namespace engine {

class Object;
class World;
struct TypeInfo;
class Collider;
class RigidBody;
class PhysicsWorld;

// What a contact reports: the other side and how fast the two bodies approached each other
// before the step resolved the impact.
struct Contact {
  Handle<Object> other;
  Handle<Collider> other_collider;
  Handle<RigidBody> other_body;  // null when the other side has no rigid body
  Vec3 relative_velocity{0.0f};
  Vec3 point{0.0f};
  Vec3 normal{0.0f};
};

// A piece of behaviour or data on an object. The engine owns every component; others refer to
// it through a Handle. The steps are called in the order documented in docs/runtime.md.
class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  Object& object() const { return *object_; }
  World& world() const { return *world_; }
  const TypeInfo* type() const { return type_; }
  std::string_view type_name() const;

  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  // Enabled, and its object active in the scene.
  bool is_active_and_enabled() const;
  // Destruction has been asked for, of this component or of its object or a parent (it takes
  // effect at the end of a frame).
  bool destroy_requested() const;

  SlotTable::Id slot_id() const { return id_; }

  // Delayed calls of this component's own registered operations, in game time. They belong to
  // the component: destroying it cancels them; they still fire while it is inactive.
  void invoke(std::string_view operation, double delay);
  void invoke_repeating(std::string_view operation, double delay, double interval);
  void cancel_invoke(std::string_view operation);
  void cancel_all_invokes();
  bool is_invoking(std::string_view operation) const;

  // Timed sequences; they stop when the object is deactivated or destroyed.
  void start_sequence(Sequence sequence);
  void stop_all_sequences();

 protected:
  friend class World;
  friend class Object;
  friend class PhysicsWorld;  // delivers the volume and contact steps

  virtual void OnLoad() {}
  virtual void OnEnable() {}
  virtual void OnBegin() {}
  // A type that leaves one of these four empty reaches the empty one here, once: the component
  // is then left out of that step's list from the next frame on, so that a room of thousands of
  // pieces does not call thousands of empty steps four times a frame. So an override never calls
  // one of these four (there is nothing in them to call).
  virtual void OnPhysicsStep() { leave_step(kPhysicsStepHook); }
  virtual void OnFrame() { leave_step(kFrameHook); }
  virtual void OnLateFrame() { leave_step(kLateFrameHook); }
  virtual void OnOverlay() { leave_step(kOverlayHook); }
  virtual void OnVolumeEntered(Collider& /*other*/) {}
  virtual void OnVolumeStay(Collider& /*other*/) {}
  virtual void OnVolumeExited(Collider& /*other*/) {}
  virtual void OnContact(const Contact& /*contact*/) {}
  virtual void OnDisable() {}
  virtual void OnDestroyed() {}

 private:
  // Whether the frame loop calls this component's steps now.
  bool steps_now() const;

  // The four steps the frame loop calls, as bits of empty_steps_.
  static constexpr unsigned char kPhysicsStepHook = 1, kFrameHook = 2, kLateFrameHook = 4,
                                 kOverlayHook = 8;
  void leave_step(unsigned char hook);

  Object* object_ = nullptr;
  World* world_ = nullptr;
  const TypeInfo* type_ = nullptr;
  SlotTable::Id id_{};
  bool enabled_ = true;
  bool loaded_ = false;
  bool begun_ = false;
  bool begin_queued_ = false;
  bool enable_called_ = false;  // OnEnable ran more recently than OnDisable
  bool waking_ = false;         // enabled again after it began: steps wait for the next frame
  bool destroy_requested_ = false;
  bool destroying_ = false;        // the destruction is taking effect now
  unsigned char empty_steps_ = 0;  // the steps its type leaves empty, as they were found
};

}  // namespace engine
