#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/sibling_list.h"

namespace engine {

class World;
struct TypeInfo;

// A scene object: a name, a tag, an own active flag, a placement relative to its parent, an
// ordered list of children and its components.
class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ~Object();

  World& world() const { return *world_; }
  SlotTable::Id slot_id() const { return id_; }
  Handle<Object> handle() { return Handle<Object>(this); }

  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag) { tag_ = std::move(tag); }
  bool compare_tag(std::string_view tag) const { return tag_ == tag; }

  bool active_self() const { return active_self_; }
  // Active itself and through all its parents.
  bool active_in_scene() const { return active_in_scene_; }
  void set_active(bool active);

  bool survives_scene_loads() const { return survives_loads_; }
  // Destruction has been asked for, of this object or of a parent (it takes effect at the end
  // of a frame).
  bool destroy_requested() const;

  // Placement. Local values are relative to the parent; world values go through every parent.
  const Vec3& local_position() const { return local_position_; }
  const Quat& local_rotation() const { return local_rotation_; }
  const Vec3& local_scale() const { return local_scale_; }
  void set_local_position(const Vec3& p);
  void set_local_rotation(const Quat& q);
  void set_local_scale(const Vec3& s);
  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossy_scale() const;
  void set_position(const Vec3& p);
  void set_rotation(const Quat& q);
  Vec3 euler_angles() const { return euler_from_quat(rotation()); }
  void set_euler_angles(const Vec3& degrees) { set_rotation(quat_from_euler(degrees)); }
  Vec3 local_euler_angles() const { return euler_from_quat(local_rotation_); }
  void set_local_euler_angles(const Vec3& d) { set_local_rotation(quat_from_euler(d)); }
  Vec3 forward() const { return rotation() * kForward; }
  Vec3 right() const { return rotation() * kRight; }
  Vec3 up() const { return rotation() * kUp; }
  Mat4 world_matrix() const;
  Vec3 transform_point(const Vec3& local) const;
  Vec3 inverse_transform_point(const Vec3& world) const;
  // Moves on whenever this object's own placement is set; physics uses it to notice code moves.
  uint32_t placement_version() const { return placement_version_; }

  // Hierarchy.
  Object* parent() const { return parent_; }
  // Moves the object under a new parent (null: a root). With keep_world it stays where it is
  // in the world; otherwise its local placement is kept.
  void set_parent(Object* parent, bool keep_world = true);
  size_t child_count() const { return children_.size(); }
  Object* child(size_t i) const { return children_.at(i); }
  const std::vector<Object*>& children() const { return children_.items(); }
  // Leaves every child where it is in the world, as a root.
  void detach_children();
  // A descendant by name, or by a path of names ("Canvas/Panel/Button").
  Object* find_child(std::string_view name_or_path) const;
  bool is_descendant_of(const Object* ancestor) const;

  // Components.
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  template <class T>
  T* get_component() const {
    for (auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  void get_components(std::vector<T*>& out) const {
    for (auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
  }
  // Depth first, this object first. Inactive descendants count only when asked for.
  template <class T>
  T* get_component_in_children(bool include_inactive = false) const {
    if (!include_inactive && !active_in_scene_) return nullptr;
    if (auto* t = get_component<T>()) return t;
    for (Object* ch : children_) {
      if (auto* t = ch->get_component_in_children<T>(include_inactive)) return t;
    }
    return nullptr;
  }
  template <class T>
  void get_components_in_children(std::vector<T*>& out, bool include_inactive = false) const {
    if (!include_inactive && !active_in_scene_) return;
    get_components<T>(out);
    for (Object* ch : children_) ch->get_components_in_children<T>(out, include_inactive);
  }
  // This object first, then up through its parents.
  template <class T>
  T* get_component_in_parent() const {
    for (const Object* o = this; o; o = o->parent_) {
      if (auto* t = o->get_component<T>()) return t;
    }
    return nullptr;
  }
  template <class T>
  T* add_component();
  Component* add_component(const TypeInfo& type);

 private:
  friend class World;
  friend class SiblingList;
  Object(World& world, std::string name);
  void refresh_active_in_scene();

  World* world_;
  SlotTable::Id id_{};
  size_t storage_index_ = 0;  // where the world keeps it, for removal in constant time
  size_t sibling_index_ = 0;  // where its parent's list (or the roots) keeps it, likewise
  std::string name_;
  std::string tag_ = "Untagged";
  bool active_self_ = true;
  bool active_in_scene_ = false;  // set when the object enters the scene
  bool in_scene_ = false;         // false while the content loader still builds the tree
  bool survives_loads_ = false;
  bool destroy_requested_ = false;
  bool destroying_ = false;  // the destruction is taking effect now
  Vec3 local_position_{0.0f};
  Quat local_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 local_scale_{1.0f};
  uint32_t placement_version_ = 0;
  Object* parent_ = nullptr;
  SiblingList children_;
  std::vector<std::unique_ptr<Component>> components_;
};

template <class C>
Component* find_component_on(Object& o) {
  return o.get_component<C>();
}

}  // namespace engine
