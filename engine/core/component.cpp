/*
 * Answers a component's state queries from its own flags together with its object's, and hands
 * delayed calls, sequences and enable changes to the world. The world and object pointers are used
 * unchecked, so both must be set before these calls.
 */
#include "engine/core/component.h"

#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace engine {

std::string_view Component::type_name() const {
  return type_ ? std::string_view(type_->name) : std::string_view("(unregistered component)");
}

void Component::set_enabled(bool enabled) {
  if (enabled == enabled_) return;
  // Stored before the world is told, so code run by that call already sees the new state.
  enabled_ = enabled;
  world_->on_set_enabled(*this, enabled);
}

bool Component::is_active_and_enabled() const {
  return enabled_ && object_->active_in_scene();
}

bool Component::destroy_requested() const {
  return destroy_requested_ || object_->destroy_requested();
}

bool Component::steps_now() const {
  return begun_ && !waking_ && enabled_ && object_->active_in_scene();
}

void Component::leave_step(unsigned char hook) {
  // A type's step is the same function for every call, so what was empty once stays empty.
  empty_steps_ |= hook;
  world_->mark_structure_changed();
}

void Component::invoke(std::string_view operation, double delay) {
  // The negative interval stands for a call that does not repeat.
  world_->invoke(*this, operation, delay, -1.0);
}

void Component::invoke_repeating(std::string_view operation, double delay, double interval) {
  world_->invoke(*this, operation, delay, interval);
}

void Component::cancel_invoke(std::string_view operation) {
  // An empty name is what cancel_all_invokes passes, so it must not get through here.
  if (!operation.empty()) world_->cancel_invoke(*this, operation);
}

void Component::cancel_all_invokes() {
  world_->cancel_invoke(*this, {});
}

bool Component::is_invoking(std::string_view operation) const {
  return world_->is_invoking(*this, operation);
}

void Component::start_sequence(Sequence sequence) {
  world_->start_sequence(*this, std::move(sequence));
}

void Component::stop_all_sequences() {
  world_->stop_sequences(*this);
}

}  // namespace engine
