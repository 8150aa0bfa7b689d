/*
 * Stores each placement relative to the parent and recomputes world values through the parents on
 * each call, so no cached value goes stale when a parent moves. World setters convert into the
 * parent's space and end in the local setters, which raise the placement version. Changes of
 * activity and structure are passed on to the World.
 */
#include "engine/core/object.h"

#include "engine/core/world.h"

namespace engine {

Object::Object(World& world, std::string name) : world_(&world), name_(std::move(name)) {
  id_ = SlotTable::objects().acquire(this);
}

Object::~Object() {
  SlotTable::objects().release(id_);
}

void Object::set_active(bool active) {
  if (active == active_self_) return;
  active_self_ = active;
  world_->on_set_active(*this, active);
}

bool Object::destroy_requested() const {
  for (const Object* o = this; o; o = o->parent_) {
    if (o->destroy_requested_) return true;
  }
  return false;
}

void Object::set_local_position(const Vec3& p) {
  local_position_ = p;
  ++placement_version_;
}
void Object::set_local_rotation(const Quat& q) {
  local_rotation_ = glm::normalize(q);
  ++placement_version_;
}
void Object::set_local_scale(const Vec3& s) {
  local_scale_ = s;
  ++placement_version_;
}

Mat4 Object::world_matrix() const {
  // Scale applies first, then rotation, then translation: with scale 2, no rotation and position
  // (5, 0, 0), the local point (1, 0, 0) lands on (7, 0, 0).
  Mat4 local = glm::translate(Mat4(1.0f), local_position_) * glm::mat4_cast(local_rotation_) *
               glm::scale(Mat4(1.0f), local_scale_);
  return parent_ ? parent_->world_matrix() * local : local;
}

Vec3 Object::position() const {
  return parent_ ? parent_->transform_point(local_position_) : local_position_;
}

Quat Object::rotation() const {
  return parent_ ? parent_->rotation() * local_rotation_ : local_rotation_;
}

// Multiplies axis by axis and ignores rotation, so it is only approximate under a rotated parent
// with uneven scale.
Vec3 Object::lossy_scale() const {
  return parent_ ? parent_->lossy_scale() * local_scale_ : local_scale_;
}

void Object::set_position(const Vec3& p) {
  set_local_position(parent_ ? parent_->inverse_transform_point(p) : p);
}

void Object::set_rotation(const Quat& q) {
  // World rotation is parent * local, so the parent's part is undone from the left: parent yaw 90
  // and wanted yaw 120 leave local yaw 30.
  set_local_rotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

Vec3 Object::transform_point(const Vec3& local) const {
  return Vec3(world_matrix() * Vec4(local, 1.0f));
}

Vec3 Object::inverse_transform_point(const Vec3& world) const {
  return Vec3(glm::inverse(world_matrix()) * Vec4(world, 1.0f));
}

void Object::set_parent(Object* parent, bool keep_world) {
  if (parent == parent_) return;
  // Refuse cycles: an object cannot go under its own descendant.
  if (parent && (parent == this || parent->is_descendant_of(this))) return;
  // Read before parent_ changes, since these getters walk the current parents.
  const Vec3 world_pos = position();
  const Quat world_rot = rotation();
  const Vec3 world_scale = lossy_scale();
  (parent_ ? parent_->children_ : world_->roots_).erase(*this);
  parent_ = parent;
  (parent_ ? parent_->children_ : world_->roots_).push_back(*this);
  if (keep_world) {
    set_position(world_pos);
    set_rotation(world_rot);
    const Vec3 ps = parent_ ? parent_->lossy_scale() : Vec3(1.0f);
    set_local_scale(world_scale / ps);
  }
  world_->mark_structure_changed();
  refresh_active_in_scene();
}

// Goes straight to the World because set_active would return early: the object's own flag is
// unchanged, only its parents differ.
void Object::refresh_active_in_scene() {
  world_->on_set_active(*this, active_self_);
}

// Each set_parent call takes the child out of children_, which is what ends the loop.
void Object::detach_children() {
  // From the front, so that the new roots keep the children's order.
  while (!children_.empty()) children_.at(0)->set_parent(nullptr, true);
}

// An empty path returns this object. Each part settles on the first child of that name and never
// goes back: for "Panel/Button" with two Panels, only the first is searched.
Object* Object::find_child(std::string_view path) const {
  const Object* at = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Object* next = nullptr;
    for (Object* ch : at->children_) {
      if (ch->name_ == part) {
        next = ch;
        break;
      }
    }
    if (!next) {
      // A bare name may stand for any descendant, depth first.
      if (slash == std::string_view::npos && at == this) {
        for (Object* ch : children_) {
          if (Object* deep = ch->find_child(part)) return deep;
        }
      }
      return nullptr;
    }
    at = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Object*>(at);
}

// Starts at the parent, so an object is not its own descendant; set_parent tests that case
// separately.
bool Object::is_descendant_of(const Object* ancestor) const {
  for (const Object* o = parent_; o; o = o->parent_) {
    if (o == ancestor) return true;
  }
  return false;
}

Component* Object::add_component(const TypeInfo& type) {
  return world_->add_component(*this, type);
}

}  // namespace engine
