#include "engine/core/world.h"

#include <algorithm>

#include "engine/content/loader.h"
#include "engine/core/log.h"

namespace engine {
namespace {
// Sums of frame steps drift in the last bits; a call due at 1.0 must fire in the frame whose
// game time reads 0.99999999999.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

World::World(Registry& registry) : registry_(registry) {}

World::~World() {
  // Tear down without running game callbacks: the program is ending, nothing may observe it.
  for (auto& rs : sequences_) {
    if (rs.coroutine) rs.coroutine.destroy();
  }
  sequences_.clear();
  for (auto& o : objects_) {
    for (auto& c : o->components_) SlotTable::components().release(c->id_);
  }
  objects_.clear();
}

// --- objects -------------------------------------------------------------------------------

Object& World::make_object(std::string name, Object* parent, bool in_scene) {
  objects_.push_back(std::unique_ptr<Object>(new Object(*this, std::move(name))));
  Object& o = *objects_.back();
  o.storage_index_ = objects_.size() - 1;
  o.parent_ = parent;
  (parent ? parent->children_ : roots_).push_back(o);
  o.in_scene_ = in_scene;
  structure_dirty_ = true;
  make_room();
  if (in_scene) on_set_active(o, true);
  return o;
}

namespace {
// Grows by doubling, so that making objects one by one at load stays linear.
template <class V>
void room_for(V& list, size_t n) {
  if (list.capacity() < n) list.reserve(std::max(n, 2 * list.capacity()));
}
}  // namespace

void World::make_room() {
  // Steady play and a break only activate, move and destroy what load made (groups, pieces,
  // effects and spheres are pooled), and each of these lists holds each object or component
  // about once: a root each, a pending start each, a destruction each, a delayed call each (a
  // piece's forced break). Room for all that exist, made as
  // they are made, means none of them grows while playing.
  const size_t objects = objects_.size();
  const size_t components = live_components_;
  room_for(roots_, objects);
  room_for(doomed_scratch_, objects);
  room_for(pending_destroy_, objects + components);
  room_for(destroy_scratch_, objects + components);
  room_for(pending_begin_, components);
  room_for(begin_scratch_, components);
  room_for(delayed_, components);
  room_for(due_scratch_, components);
  // Activations nest a few deep (a break activates a group, which activates its pieces).
  while (flip_lists_.size() < 4) flip_lists_.emplace_back();
  for (std::vector<Object*>& flips : flip_lists_) room_for(flips, objects);
}

Object& World::create_object(std::string name, Object* parent) {
  return make_object(std::move(name), parent, parent ? parent->in_scene_ : true);
}

Object& World::create_object_detached(std::string name, Object* parent) {
  return make_object(std::move(name), parent, false);
}

void World::enter_scene(Object& root) {
  auto mark = [](auto& self, Object& o) -> void {
    o.in_scene_ = true;
    for (Object* ch : o.children_) self(self, *ch);
  };
  mark(mark, root);
  structure_dirty_ = true;
  on_set_active(root, root.active_self_);
}

void World::discard_detached(Object& root) {
  if (root.in_scene_) return;
  free_object_tree(root);
}

void World::attach(Object& o, std::unique_ptr<Component> c, const TypeInfo* type) {
  Component& ref = *c;
  ref.object_ = &o;
  ref.world_ = this;
  ref.type_ = type;
  ref.id_ = SlotTable::components().acquire(&ref);
  o.components_.push_back(std::move(c));
  ++live_components_;
  make_room();
  structure_dirty_ = true;
  if (o.active_in_scene_) load_component(ref);
}

Component* World::add_component(Object& o, const TypeInfo& type) {
  if (!type.create) return nullptr;
  auto c = type.create();
  Component* raw = c.get();
  attach(o, std::move(c), &type);
  return raw;
}

void World::load_component(Component& c) {
  if (!c.loaded_) {
    c.loaded_ = true;
    c.OnLoad();
  }
  // OnLoad may have deactivated the object or disabled the component.
  if (c.enabled_ && c.object_->active_in_scene_ && !c.enable_called_ && !c.destroying_) {
    c.enable_called_ = true;
    // Woken again after it began: like anything new, it steps from the next frame on.
    if (c.begun_) c.waking_ = true;
    c.OnEnable();
  }
  queue_begin(c);
}

void World::queue_begin(Component& c) {
  if (c.begin_queued_ || (c.begun_ && !c.waking_)) return;
  c.begin_queued_ = true;
  pending_begin_.push_back(Handle<Component>(&c));
}

void World::collect_flips(Object& o, bool parent_active, std::vector<Object*>& out) {
  const bool now = parent_active && o.active_self_ && o.in_scene_;
  if (now != o.active_in_scene_) out.push_back(&o);
  for (Object* ch : o.children_) collect_flips(*ch, now, out);
}

void World::on_set_active(Object& o, bool /*active*/) {
  // Activation may nest (an OnLoad activates another object), so each level of nesting keeps
  // its own list; the lists keep their capacity, so steady play does not allocate here.
  // Reached by index, never held by reference: a nested activation may add a level and move
  // the lists.
  const size_t depth = flip_depth_++;
  if (depth >= flip_lists_.size()) flip_lists_.emplace_back();
  auto flips = [this, depth]() -> std::vector<Object*>& { return flip_lists_[depth]; };
  flips().clear();
  const bool parent_active = o.parent_ ? o.parent_->active_in_scene_ : true;
  collect_flips(o, parent_active, flips());
  if (!flips().empty()) {
    // The step list holds only what is active in the scene.
    structure_dirty_ = true;
    const bool activating = !flips().front()->active_in_scene_;
    for (Object* f : flips()) f->active_in_scene_ = activating;
    for (size_t i = 0; i < flips().size(); ++i) {
      Object& f = *flips()[i];
      if (f.active_in_scene_ != activating) continue;  // changed back by an earlier callback
      if (activating) {
        for (size_t k = 0; k < f.components_.size() && f.active_in_scene_; ++k) {
          load_component(*f.components_[k]);
        }
      } else {
        for (size_t k = 0; k < f.components_.size(); ++k) {
          Component& c = *f.components_[k];
          if (c.enable_called_) {
            c.enable_called_ = false;
            c.OnDisable();
          }
          stop_sequences(c);
        }
      }
      for (Subsystem* s : subsystems_) s->object_activation_changed(f, activating);
    }
  }
  --flip_depth_;
}

void World::on_set_enabled(Component& c, bool enabled) {
  if (!c.object_->active_in_scene_ || !c.loaded_) return;
  if (enabled && !c.enable_called_) {
    c.enable_called_ = true;
    if (c.begun_) c.waking_ = true;
    c.OnEnable();
    queue_begin(c);
  } else if (!enabled && c.enable_called_) {
    c.enable_called_ = false;
    c.OnDisable();
  }
}

void World::destroy(Object& o, double delay) {
  // Marked at once, so that two hits in one frame can tell the target is already going.
  o.destroy_requested_ = true;
  pending_destroy_.push_back({o.handle(), nullptr, time_.game_time + std::max(0.0, delay)});
}

void World::destroy(Component& c, double delay) {
  c.destroy_requested_ = true;
  pending_destroy_.push_back(
      {nullptr, Handle<Component>(&c), time_.game_time + std::max(0.0, delay)});
}

void World::dont_destroy_on_load(Object& o) {
  // Only a root survives on its own; a child goes with whatever its parent does.
  Object* root = &o;
  while (root->parent_) root = root->parent_;
  root->survives_loads_ = true;
}

Object* World::instantiate(const TemplateAsset& tmpl, const Vec3& position, const Quat& rotation,
                           Object* parent) {
  std::string error;
  Object* root = content::build_template(*this, tmpl, parent, error);
  if (!root) {
    report_content_error(error);
    return nullptr;
  }
  root->set_position(position);
  root->set_rotation(rotation);
  if (!parent || parent->in_scene_) enter_scene(*root);
  return root;
}

Object* World::instantiate(std::string_view template_path, const Vec3& position,
                           const Quat& rotation, Object* parent) {
  std::string error;
  const TemplateAsset* tmpl = assets_.load_template(template_path, &error);
  if (!tmpl) {
    report_content_error(std::string(template_path) + ": " + error);
    return nullptr;
  }
  return instantiate(*tmpl, position, rotation, parent);
}

// --- finding -------------------------------------------------------------------------------

Object* World::find_with_tag(std::string_view tag) const {
  Object* found = nullptr;
  visit_active([&](Object& o) {
    if (o.tag_ == tag) found = &o;
    return found == nullptr;
  });
  return found;
}

void World::find_all_with_tag(std::string_view tag, std::vector<Object*>& out) const {
  visit_active([&](Object& o) {
    if (o.tag_ == tag) out.push_back(&o);
    return true;
  });
}

Object* World::find_object(std::string_view path, bool include_inactive) const {
  if (path.empty()) return nullptr;
  const size_t slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  const std::string_view rest =
      slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  Object* found = nullptr;
  auto consider = [&](Object& o) {
    if (!o.in_scene_ || (!include_inactive && !o.active_in_scene_)) return;
    if (o.name_ != first) return;
    Object* target = rest.empty() ? &o : o.find_child(rest);
    if (target && (include_inactive || target->active_in_scene_)) found = target;
  };
  auto walk = [&](auto& self, Object& o) -> void {
    if (found) return;
    consider(o);
    for (Object* ch : o.children_) self(self, *ch);
  };
  for (Object* r : roots_) walk(walk, *r);
  return found;
}

// --- the frame -----------------------------------------------------------------------------

void World::rebuild_step_list() {
  // Room for every component, made here and not as components are made: the lists are walked
  // while steps make components.
  std::vector<Component*>* lists[] = {&physics_steps_, &frame_steps_, &late_frame_steps_,
                                      &overlay_steps_};
  for (std::vector<Component*>* list : lists) {
    list->clear();
    if (list->capacity() < live_components_) list->reserve(2 * live_components_);
  }
  // Only the components of active objects: a room holds thousands of pooled pieces that wait
  // inactive, and each pass over the list would otherwise read every one of them from memory.
  // Leaving them out changes nothing that steps: a component whose object becomes active
  // after this rebuild only steps once the next frame's begins have run (it is new, or waking),
  // and the activation marks the list for that frame's rebuild.
  auto walk = [&](auto& self, Object& o) -> void {
    if (!o.in_scene_ || !o.active_in_scene_) return;
    for (auto& owned : o.components_) {
      Component* c = owned.get();
      const unsigned char empty = c->empty_steps_;
      if (!(empty & Component::kPhysicsStepHook)) physics_steps_.push_back(c);
      if (!(empty & Component::kFrameHook)) frame_steps_.push_back(c);
      if (!(empty & Component::kLateFrameHook)) late_frame_steps_.push_back(c);
      if (!(empty & Component::kOverlayHook)) overlay_steps_.push_back(c);
    }
    for (Object* ch : o.children_) self(self, *ch);
  };
  for (Object* r : roots_) walk(walk, *r);
  structure_dirty_ = false;
}

void World::step_frame(double real_elapsed) {
  in_frame_ = true;
  if (real_elapsed < 0.0) real_elapsed = 0.0;
  time_.real_time += real_elapsed;
  // Game time adds up in double: summed float steps drift by more than the due-time tolerance
  // within a second (fifty steps of 0.02f fall short of 1.0 by 2e-8).
  const double scaled = std::min(real_elapsed, Time::kMaxRealStep) * time_.time_scale;
  time_.frame_time = static_cast<float>(scaled);
  time_.game_time += scaled;
  ++time_.frame_count;

  if (structure_dirty_) rebuild_step_list();
  run_begins();
  run_physics();
  for (Component* c : frame_steps_) {
    if (c->steps_now()) c->OnFrame();
  }
  run_delayed_calls();
  run_sequences();
  for (Component* c : late_frame_steps_) {
    if (c->steps_now()) c->OnLateFrame();
  }
  for (Subsystem* s : subsystems_) s->draw();
  for (Component* c : overlay_steps_) {
    if (c->steps_now()) c->OnOverlay();
  }
  run_end_of_frame();
  input_.end_frame();
  for (Subsystem* s : subsystems_) s->end_frame();
  in_frame_ = false;
}

void World::run_begins() {
  // What is queued while begins run (made in an OnBegin) starts next frame.
  begin_scratch_.swap(pending_begin_);
  pending_begin_.clear();
  // By index: an OnBegin that makes components makes room in this list, which moves it.
  for (size_t i = 0; i < begin_scratch_.size(); ++i) {
    Component* c = begin_scratch_[i].get();
    if (!c) continue;
    c->begin_queued_ = false;
    c->waking_ = false;
    if (c->begun_ || c->destroying_) continue;
    if (c->enabled_ && c->loaded_ && c->object_->active_in_scene_) {
      c->begun_ = true;
      c->OnBegin();
    }
    // An ineligible one is queued again when it is enabled or activated.
  }
  begin_scratch_.clear();
}

void World::run_physics() {
  // Accounted against the game clock, so that physics neither drifts ahead of it nor falls
  // behind. The step is the float constant itself: a frame of Time::kPhysicsStep is one step.
  constexpr double kStep = Time::kPhysicsStep;
  time_.physics_accumulator = time_.game_time - time_.physics_time;
  while (time_.physics_accumulator + kTimeEpsilon >= kStep) {
    time_.physics_accumulator -= kStep;
    time_.physics_time += kStep;
    time_.in_physics_step = true;
    for (Component* c : physics_steps_) {
      if (c->steps_now()) c->OnPhysicsStep();
    }
    for (Subsystem* s : subsystems_) s->physics_step(Time::kPhysicsStep);
    time_.in_physics_step = false;
  }
}

void World::invoke(Component& c, std::string_view operation, double delay, double interval) {
  const OperationInfo* op = c.type_ ? c.type_->operation(operation) : nullptr;
  if (!op) {
    const std::string key = std::string(c.type_name()) + "." + std::string(operation);
    if (std::find(unknown_calls_logged_.begin(), unknown_calls_logged_.end(), key) ==
        unknown_calls_logged_.end()) {
      unknown_calls_logged_.push_back(key);
      log_line("delayed call: " + std::string(c.type_name()) + " has no operation \"" +
               std::string(operation) + "\"");
    }
    return;
  }
  delayed_.push_back({Handle<Component>(&c), op, time_.game_time + std::max(0.0, delay), interval,
                      next_call_order_++, false});
}

void World::cancel_invoke(Component& c, std::string_view operation) {
  const Handle<Component> h(&c);
  for (auto& d : delayed_) {
    if (d.owner == h && (operation.empty() || d.operation->name == operation)) d.cancelled = true;
  }
}

bool World::is_invoking(const Component& c, std::string_view operation) const {
  for (const auto& d : delayed_) {
    if (!d.cancelled && d.owner.id().index == c.id_.index &&
        d.owner.id().generation == c.id_.generation &&
        (operation.empty() || d.operation->name == operation)) {
      return true;
    }
  }
  return false;
}

void World::run_delayed_calls() {
  // Due calls fire in the order of their due time, then of scheduling. Calls scheduled while
  // these run wait for a later frame even when due at once.
  due_scratch_.clear();
  const double now = time_.game_time + kTimeEpsilon;
  for (size_t i = 0; i < delayed_.size(); ++i) {
    if (!delayed_[i].cancelled && delayed_[i].due <= now) due_scratch_.push_back(i);
  }
  std::sort(due_scratch_.begin(), due_scratch_.end(), [&](size_t a, size_t b) {
    const DelayedCall& x = delayed_[a];
    const DelayedCall& y = delayed_[b];
    return x.due != y.due ? x.due < y.due : x.order < y.order;
  });
  for (size_t k = 0; k < due_scratch_.size(); ++k) {
    // By index, as above: a call that makes components moves this list.
    const size_t idx = due_scratch_[k];
    // Copy what we need: the call may schedule more and grow the vector.
    const DelayedCall call = delayed_[idx];
    if (delayed_[idx].cancelled) continue;
    Component* owner = call.owner.get();
    if (!owner) {
      delayed_[idx].cancelled = true;
      continue;
    }
    if (call.interval < 0.0) {
      delayed_[idx].cancelled = true;
    } else {
      // A repeating call fires at most once a frame and keeps no backlog: once it has fallen a
      // whole interval behind (an interval shorter than a frame, a stall), it skips ahead
      // instead of firing on every frame, even through a pause, until it has caught up.
      const double interval = std::max(call.interval, 0.0);
      double next = call.due + interval;
      if (next <= now) next = time_.game_time + interval;
      delayed_[idx].due = next;
    }
    call.operation->call(*owner, Value{});
  }
  std::erase_if(delayed_, [](const DelayedCall& d) { return d.cancelled || !d.owner.get(); });
}

void World::start_sequence(Component& c, Sequence s) {
  Sequence::Handle h = s.release();
  if (!h) return;
  if (!c.object_->active_in_scene_ || c.destroying_) {
    // A sequence cannot run on an inactive object, as it would be stopped at once. Said out
    // loud: a silently dropped sequence is a long hunt.
    log_line("sequence not started: object \"" + c.object_->name() + "\" is not active");
    h.destroy();
    return;
  }
  // Listed before it runs up to its first wait (inside this call), so that a deactivation in
  // those first steps stops it like any other.
  const size_t index = sequences_.size();
  sequences_.push_back({Handle<Component>(&c), h, 0.0, 0, false});
  h.resume();
  RunningSequence& rs = sequences_[index];  // the list may have grown meanwhile
  if (h.done()) rs.stopped = true;
  if (!rs.stopped) {
    schedule_sequence(rs);
  } else if (index + 1 == sequences_.size()) {
    h.destroy();
    sequences_.pop_back();
  }  // otherwise run_sequences frees it with the other stopped ones
}

void World::schedule_sequence(RunningSequence& rs) {
  auto& p = rs.coroutine.promise();
  if (p.wait_frame) {
    rs.wake_frame = time_.frame_count + 1;
    rs.wake_time = time_.game_time;
  } else {
    rs.wake_frame = 0;
    rs.wake_time = time_.game_time + std::max(0.0, p.wait_seconds);
  }
}

void World::stop_sequences(const Component& c) {
  for (auto& rs : sequences_) {
    if (rs.owner.id().index == c.id_.index && rs.owner.id().generation == c.id_.generation) {
      rs.stopped = true;
    }
  }
}

void World::run_sequences() {
  const double now = time_.game_time + kTimeEpsilon;
  const size_t count = sequences_.size();
  for (size_t i = 0; i < count; ++i) {
    RunningSequence& rs = sequences_[i];
    if (rs.stopped) continue;
    const bool due = rs.wake_frame != 0 ? time_.frame_count >= rs.wake_frame : rs.wake_time <= now;
    if (!due) continue;
    Component* owner = rs.owner.get();
    if (!owner || !owner->object_->active_in_scene_) {
      sequences_[i].stopped = true;
      continue;
    }
    Sequence::Handle h = rs.coroutine;
    h.resume();
    // The vector may have grown while it ran (a sequence that starts another).
    RunningSequence& after = sequences_[i];
    if (h.done()) {
      after.stopped = true;
    } else {
      schedule_sequence(after);
    }
  }
  for (auto& rs : sequences_) {
    if (rs.stopped && rs.coroutine) {
      rs.coroutine.destroy();
      rs.coroutine = {};
    }
  }
  std::erase_if(sequences_, [](const RunningSequence& rs) { return !rs.coroutine; });
}

// --- destruction and scene loads -------------------------------------------------------------

void World::run_end_of_frame() {
  const double now = time_.game_time + kTimeEpsilon;
  destroy_scratch_.clear();
  for (const auto& d : pending_destroy_) {
    if (d.due <= now) destroy_scratch_.push_back(d);
  }
  std::erase_if(pending_destroy_, [&](const PendingDestroy& d) { return d.due <= now; });
  // OnDisable and OnDestroyed may ask for more destruction; that waits for the next frame.
  for (size_t i = 0; i < destroy_scratch_.size(); ++i) {
    const PendingDestroy d = destroy_scratch_[i];  // a callback that makes objects moves the list
    if (Object* o = d.object.get()) {
      destroy_now(*o);
    } else if (Component* c = d.component.get()) {
      destroy_component_now(*c);
    }
  }
  destroy_scratch_.clear();
  if (requested_scene_) {
    const SceneEntry entry = std::move(*requested_scene_);
    requested_scene_.reset();
    load_scene_now(entry);
  }
}

void World::destroy_now(Object& o) {
  if (o.destroying_) return;
  auto mark = [](auto& self, Object& x) -> void {
    x.destroying_ = true;
    for (auto& c : x.components_) c->destroying_ = true;
    for (Object* ch : x.children_) self(self, *ch);
  };
  mark(mark, o);
  // Leaving the scene first: OnDisable, physics lets go, volumes report their exits.
  o.in_scene_ = false;
  on_set_active(o, false);
  auto destroyed = [&](auto& self, Object& x) -> void {
    for (auto& c : x.components_) {
      if (c->loaded_) c->OnDestroyed();
    }
    for (Object* ch : x.children_) self(self, *ch);
  };
  destroyed(destroyed, o);
  free_object_tree(o);
}

void World::destroy_component_now(Component& c) {
  Object& o = *c.object_;
  c.destroying_ = true;
  if (c.enable_called_) {
    c.enable_called_ = false;
    c.OnDisable();
  }
  stop_sequences(c);
  if (c.loaded_) c.OnDestroyed();
  forget_component(c);
  auto it = std::find_if(o.components_.begin(), o.components_.end(),
                         [&](const auto& p) { return p.get() == &c; });
  if (it != o.components_.end()) o.components_.erase(it);
  structure_dirty_ = true;
}

void World::forget_component(Component& c) {
  for (Subsystem* s : subsystems_) s->component_destroyed(c);
  SlotTable::components().release(c.id_);
  --live_components_;
  // Sequences and delayed calls fall away on their own: their handles no longer resolve.
  for (auto& rs : sequences_) {
    if (rs.owner.id().index == c.id_.index && rs.owner.id().generation == c.id_.generation) {
      rs.stopped = true;
    }
  }
}

void World::free_object_tree(Object& root) {
  // No callbacks run in here, so one scratch list serves every call.
  std::vector<Object*>& doomed = doomed_scratch_;
  doomed.clear();
  auto collect = [&](auto& self, Object& x) -> void {
    doomed.push_back(&x);
    for (Object* ch : x.children_) self(self, *ch);
  };
  collect(collect, root);
  for (Object* x : doomed) {
    for (auto& c : x->components_) forget_component(*c);
  }
  (root.parent_ ? root.parent_->children_ : roots_).remove(root);
  for (Object* x : doomed) {
    x->children_.clear();
    const size_t i = x->storage_index_;
    if (i != objects_.size() - 1) {
      std::swap(objects_[i], objects_.back());
      objects_[i]->storage_index_ = i;
    }
    objects_.pop_back();  // deletes x
  }
  doomed.clear();
  structure_dirty_ = true;
}

void World::unload_scene() {
  std::vector<Object*> doomed;
  for (Object* r : roots_) {
    if (!r->survives_loads_) doomed.push_back(r);
  }
  // Pending begins stay: the survivors' are still to come, and the handles of the destroyed
  // no longer resolve.
  for (Object* r : doomed) destroy_now(*r);
}

const SceneEntry* World::find_scene(int build_index) const {
  for (const auto& s : scenes_) {
    if (s.build_index == build_index && build_index >= 0) return &s;
  }
  return nullptr;
}

const SceneEntry* World::find_scene(std::string_view name) const {
  for (const auto& s : scenes_) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

bool World::load_scene(int build_index) {
  const SceneEntry* e = find_scene(build_index);
  if (!e) {
    log_line("scene load: no scene at build index " + std::to_string(build_index));
    return false;
  }
  requested_scene_ = *e;
  return true;
}

bool World::load_scene(std::string_view name) {
  const SceneEntry* e = find_scene(name);
  if (!e) {
    log_line("scene load: no scene named \"" + std::string(name) + "\"");
    return false;
  }
  requested_scene_ = *e;
  return true;
}

bool World::load_scene_now(const SceneEntry& entry) {
  const SceneEntry copy = entry;  // the list may be replaced by what the load does
  unload_scene();
  active_scene_index_ = copy.build_index;
  active_scene_name_ = copy.name;
  std::string error;
  if (!content::load_scene_file(*this, copy.path, error)) {
    report_content_error(error);
    return false;
  }
  log_line("scene loaded: " + copy.name);
  return true;
}

void World::report_content_error(std::string message) {
  log_line("content error: " + message);
  if (content_error_.empty()) content_error_ = std::move(message);
}

void World::remove_subsystem(Subsystem* s) {
  std::erase(subsystems_, s);
}

}  // namespace engine
