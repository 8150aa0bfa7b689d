#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"

namespace engine {

class KeyValueStore;
class World;

// A per-world service of an engine module (the physics world, the audio mixer, the record of
// advertisement requests). Made on first use by World::service<T>().
class Service {
 public:
  virtual ~Service() = default;
};

// A part of the engine that needs to hear about the frame and about objects entering and
// leaving the scene (physics, drawing, audio output). Registered with World::add_subsystem.
class Subsystem {
 public:
  virtual ~Subsystem() = default;
  // After every component's OnPhysicsStep: simulate `dt` seconds and report events.
  virtual void physics_step(float /*dt*/) {}
  // An object became active in the scene, or stopped being (also just before it is destroyed).
  virtual void object_activation_changed(Object& /*object*/, bool /*active*/) {}
  // A component is about to be deleted; drop every pointer to it.
  virtual void component_destroyed(Component& /*component*/) {}
  // Between OnLateFrame and OnOverlay: draw the frame.
  virtual void draw() {}
  // After destructions and a scene load took effect.
  virtual void end_frame() {}
};

// The scene list: build index 0 is the menu, 1 to 12 the levels; other scenes by name.
struct SceneEntry {
  std::string name;
  std::string path;  // relative to the content folder
  int build_index = -1;
};

// Everything that runs: the objects of the scene, the clocks, delayed calls, timed sequences,
// scene loads and the services components reach through it.
class World {
 public:
  explicit World(Registry& registry = Registry::global());
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  Registry& registry() const { return registry_; }
  Assets& assets() { return assets_; }
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Random& random() { return random_; }
  Input& input() { return input_; }
  Platform& platform() { return platform_; }
  KeyValueStore* store() const { return store_; }
  void set_store(KeyValueStore* store) { store_ = store; }
  void set_time_scale(float scale) { time_.time_scale = scale < 0.0f ? 0.0f : scale; }

  // The world's one instance of a module's service, made on first use. T needs a constructor
  // taking World&.
  template <class T>
  T& service() {
    const std::type_index key(typeid(T));
    for (auto& [k, s] : services_) {
      if (k == key) return static_cast<T&>(*s);
    }
    services_.emplace_back(key, std::make_unique<T>(*this));
    return static_cast<T&>(*services_.back().second);
  }
  template <class T>
  T* find_service() {
    const std::type_index key(typeid(T));
    for (auto& [k, s] : services_) {
      if (k == key) return static_cast<T*>(s.get());
    }
    return nullptr;
  }

  // --- objects ---------------------------------------------------------------------------
  // A new empty object, active, in the scene at once (under `parent` when given).
  Object& create_object(std::string name, Object* parent = nullptr);
  // The same, held back from the scene until enter_scene: the content loader builds a whole
  // tree this way so that OnLoad sees every object and field in place.
  Object& create_object_detached(std::string name, Object* parent = nullptr);
  void enter_scene(Object& root);
  // Deletes a detached tree that never entered the scene (a load that failed half way).
  void discard_detached(Object& root);

  template <class T>
  T* add_component(Object& o) {
    auto c = std::make_unique<T>();
    T* raw = c.get();
    attach(o, std::move(c), registry_.find<T>());
    return raw;
  }
  Component* add_component(Object& o, const TypeInfo& type);

  // Takes effect at the end of the frame in which the delay has run out (in game time).
  void destroy(Object& o, double delay = 0.0);
  void destroy(Component& c, double delay = 0.0);
  void dont_destroy_on_load(Object& o);

  // Makes an instance of a template (content) at a world position and rotation. OnLoad of its
  // components has run when this returns. Null on a content fault (logged).
  Object* instantiate(const TemplateAsset& tmpl, const Vec3& position, const Quat& rotation,
                      Object* parent = nullptr);
  Object* instantiate(std::string_view template_path, const Vec3& position, const Quat& rotation,
                      Object* parent = nullptr);

  // --- finding (among objects active in the scene, in scene order) -------------------------
  template <class T>
  T* find_single() const {
    T* found = nullptr;
    visit_active([&](Object& o) {
      found = o.get_component<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  void find_all(std::vector<T*>& out) const {
    visit_active([&](Object& o) {
      o.get_components<T>(out);
      return true;
    });
  }
  Object* find_with_tag(std::string_view tag) const;
  void find_all_with_tag(std::string_view tag, std::vector<Object*>& out) const;
  // By name or path; inactive objects only when asked for.
  Object* find_object(std::string_view name_or_path, bool include_inactive = false) const;
  const std::vector<Object*>& roots() const { return roots_.items(); }
  size_t object_count() const { return objects_.size(); }

  // --- the frame ---------------------------------------------------------------------------
  // Runs one frame after `real_elapsed` seconds of real time.
  void step_frame(double real_elapsed);

  // --- delayed calls and sequences (usually reached through Component) ---------------------
  void invoke(Component& c, std::string_view operation, double delay, double interval);
  void cancel_invoke(Component& c, std::string_view operation);
  bool is_invoking(const Component& c, std::string_view operation) const;
  void start_sequence(Component& c, Sequence s);
  void stop_sequences(const Component& c);
  size_t pending_delayed_calls() const { return delayed_.size(); }
  size_t running_sequences() const { return sequences_.size(); }

  // --- scenes ------------------------------------------------------------------------------
  void set_scene_list(std::vector<SceneEntry> scenes) { scenes_ = std::move(scenes); }
  const std::vector<SceneEntry>& scene_list() const { return scenes_; }
  // Asks for a load at the end of this frame. False (logged) for an unknown scene.
  bool load_scene(int build_index);
  bool load_scene(std::string_view name);
  // Loads at once (for start-up and tests). False on a content fault; the fault is in
  // content_error().
  bool load_scene_now(const SceneEntry& entry);
  int active_scene_index() const { return active_scene_index_; }
  const std::string& active_scene_name() const { return active_scene_name_; }
  const SceneEntry* find_scene(int build_index) const;
  const SceneEntry* find_scene(std::string_view name) const;

  // A content fault while the game runs (a scene or template that does not load): the program
  // stops with exit status 2 after the frame.
  const std::string& content_error() const { return content_error_; }
  void report_content_error(std::string message);

  void add_subsystem(Subsystem* s) { subsystems_.push_back(s); }
  void remove_subsystem(Subsystem* s);

  // Called from Object and Component.
  void on_set_active(Object& o, bool active);
  void on_set_enabled(Component& c, bool enabled);
  void mark_structure_changed() { structure_dirty_ = true; }

 private:
  friend class Object;
  struct DelayedCall {
    Handle<Component> owner;
    const OperationInfo* operation;
    double due;
    double interval;  // < 0: once
    uint64_t order;
    bool cancelled;
  };
  struct RunningSequence {
    Handle<Component> owner;
    Sequence::Handle coroutine;
    double wake_time;
    uint64_t wake_frame;
    bool stopped;
  };
  struct PendingDestroy {
    Handle<Object> object;
    Handle<Component> component;
    double due;
  };

  Object& make_object(std::string name, Object* parent, bool in_scene);
  // Room in the lists below for every object and component that exists (see world.cpp).
  void make_room();
  void attach(Object& o, std::unique_ptr<Component> c, const TypeInfo* type);
  void load_component(Component& c);
  void queue_begin(Component& c);
  void activate_tree(Object& root);
  void deactivate_tree(Object& root);
  void collect_flips(Object& o, bool parent_active, std::vector<Object*>& out);
  void rebuild_step_list();
  void run_begins();
  void run_physics();
  void run_delayed_calls();
  void run_sequences();
  void run_end_of_frame();
  void destroy_now(Object& o);
  void destroy_component_now(Component& c);
  void forget_component(Component& c);
  void free_object_tree(Object& o);
  void schedule_sequence(RunningSequence& rs);
  void unload_scene();
  template <class F>
  void visit_active(F&& f) const {
    for (Object* r : roots_) {
      if (!visit_active_from(*r, f)) return;
    }
  }
  template <class F>
  bool visit_active_from(Object& o, F& f) const {
    if (!o.active_in_scene()) return true;
    if (!f(o)) return false;
    for (Object* ch : o.children()) {
      if (!visit_active_from(*ch, f)) return false;
    }
    return true;
  }

  Registry& registry_;
  Assets assets_;
  Time time_;
  Random random_;
  Input input_;
  Platform platform_;
  KeyValueStore* store_ = nullptr;

  std::vector<std::unique_ptr<Object>> objects_;
  size_t live_components_ = 0;
  SiblingList roots_;
  // The components of active objects, in the order of the objects and their components, one
  // list a step; each without the components whose type leaves that step empty.
  std::vector<Component*> physics_steps_;
  std::vector<Component*> frame_steps_;
  std::vector<Component*> late_frame_steps_;
  std::vector<Component*> overlay_steps_;
  bool structure_dirty_ = true;
  std::vector<Handle<Component>> pending_begin_;
  std::vector<Handle<Component>> begin_scratch_;
  std::vector<DelayedCall> delayed_;
  std::vector<size_t> due_scratch_;
  uint64_t next_call_order_ = 0;
  std::vector<RunningSequence> sequences_;
  std::vector<PendingDestroy> pending_destroy_;
  std::vector<PendingDestroy> destroy_scratch_;
  std::vector<std::vector<Object*>> flip_lists_;  // one per nesting level of activation
  size_t flip_depth_ = 0;
  std::vector<Object*> doomed_scratch_;
  std::vector<std::string> unknown_calls_logged_;
  std::vector<Subsystem*> subsystems_;
  std::vector<std::pair<std::type_index, std::unique_ptr<Service>>> services_;

  std::vector<SceneEntry> scenes_;
  // A copy: the scene list may be replaced before the frame ends.
  std::optional<SceneEntry> requested_scene_;
  int active_scene_index_ = -1;
  std::string active_scene_name_;
  std::string content_error_;
  bool in_frame_ = false;
};

template <class T>
T* Object::add_component() {
  return world_->add_component<T>(*this);
}

}  // namespace engine
