#pragma once

// A component that writes every step it receives into a shared trace, and a fixture that owns a
// world with its own registry, so that the runtime tests can compare whole sequences of calls.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine::test {

using Trace = std::vector<std::string>;

enum class Step {
  Load,
  Enable,
  Begin,
  PhysicsStep,
  Frame,
  LateFrame,
  Overlay,
  Disable,
  Destroyed,
  Count
};

inline const char* step_name(Step s) {
  static constexpr const char* kNames[] = {"OnLoad",        "OnEnable",  "OnBegin",
                                           "OnPhysicsStep", "OnFrame",   "OnLateFrame",
                                           "OnOverlay",     "OnDisable", "OnDestroyed"};
  return kNames[static_cast<size_t>(s)];
}

class Probe;
using Hook = std::function<void(Probe&)>;
using Hooks = std::initializer_list<std::pair<Step, Hook>>;

// What the next Probe is made with: OnLoad runs inside add_component, so the label, the trace
// and the hooks must be in place before the constructor returns.
struct ProbeSetup {
  Trace* trace = nullptr;
  const bool* trace_physics = nullptr;
  std::string label;
  std::vector<std::pair<Step, Hook>> hooks;
};
inline ProbeSetup& next_probe() {
  static ProbeSetup setup;
  return setup;
}

class Probe : public Component {
 public:
  static void describe(TypeBuilder<Probe>& t) {
    t.field("count", &Probe::count).op("ping", &Probe::ping).op("pong", &Probe::pong);
  }

  // A class-wide flag, to show that scene loads leave static members alone.
  static inline int class_flag = 0;

  std::string label;
  Trace* trace = nullptr;
  const bool* trace_physics = nullptr;  // physics steps crowd the trace; most tests leave them out
  std::array<Hook, static_cast<size_t>(Step::Count)> hooks;
  Hook on_ping;
  int count = 0;
  int pings = 0;
  int pongs = 0;

  Probe() {
    ProbeSetup& setup = next_probe();
    // Only the trace carries over to the next probe: one made by content is named after its
    // object.
    trace = setup.trace;
    trace_physics = setup.trace_physics;
    label = std::exchange(setup.label, {});
    for (auto& [step, hook] : setup.hooks) on(step, hook);
    setup.hooks.clear();
  }

  void on(Step step, Hook hook) { hooks[static_cast<size_t>(step)] = std::move(hook); }
  void note(std::string_view what) {
    if (!trace) return;
    trace->push_back((label.empty() ? object().name() : label) + "." + std::string(what));
  }

 protected:
  void OnLoad() override { run(Step::Load); }
  void OnEnable() override { run(Step::Enable); }
  void OnBegin() override { run(Step::Begin); }
  void OnPhysicsStep() override { run(Step::PhysicsStep); }
  void OnFrame() override { run(Step::Frame); }
  void OnLateFrame() override { run(Step::LateFrame); }
  void OnOverlay() override { run(Step::Overlay); }
  void OnDisable() override { run(Step::Disable); }
  void OnDestroyed() override { run(Step::Destroyed); }

 public:
  void ping() {
    ++pings;
    note("ping");
    if (Hook hook = on_ping) hook(*this);
  }
  void pong() {
    ++pongs;
    note("pong");
  }

 private:
  void run(Step step) {
    if (step != Step::PhysicsStep || (trace_physics && *trace_physics)) note(step_name(step));
    // A copy: the hook may replace itself.
    if (Hook hook = hooks[static_cast<size_t>(step)]) hook(*this);
  }
};

// Writes the engine's calls to a subsystem into the same trace.
class TraceSubsystem : public Subsystem {
 public:
  explicit TraceSubsystem(Trace& trace) : trace_(trace) {}
  void physics_step(float /*dt*/) override { trace_.push_back("sys.physics_step"); }
  void draw() override { trace_.push_back("sys.draw"); }
  void end_frame() override { trace_.push_back("sys.end_frame"); }

 private:
  Trace& trace_;
};

class RuntimeTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60.0;

  RuntimeTest() {
    registry.add<Probe>("Probe");
    Log::set_echo(false);
    Log::clear();
    Probe::class_flag = 0;
    next_probe() = ProbeSetup{&trace, &trace_physics, {}, {}};
  }
  ~RuntimeTest() override {
    Log::set_echo(true);
    next_probe() = ProbeSetup{};
  }

  Probe* probe(Object& o, std::string label, Hooks hooks = {}) {
    ProbeSetup& setup = next_probe();
    setup.trace = &trace;
    setup.trace_physics = &trace_physics;
    setup.label = std::move(label);
    setup.hooks.assign(hooks.begin(), hooks.end());
    return o.add_component<Probe>();
  }
  // An object with one probe of the same name.
  Probe* object_with_probe(const std::string& name, Object* parent = nullptr, Hooks hooks = {}) {
    return probe(world.create_object(name, parent), name, hooks);
  }

  void frame(double real = kFrame) { world.step_frame(real); }
  void frames(int n, double real = kFrame) {
    for (int i = 0; i < n; ++i) world.step_frame(real);
  }
  Trace take() { return std::exchange(trace, {}); }
  // The trace lines of one label, without the label.
  Trace of(std::string_view label) const {
    Trace out;
    const std::string prefix = std::string(label) + ".";
    for (const auto& line : trace) {
      if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    }
    return out;
  }
  // The labels of the lines that end with `suffix` (".OnFrame"), in order.
  static Trace labels_ending_with(const Trace& lines, std::string_view suffix) {
    Trace out;
    for (const auto& line : lines) {
      if (line.size() > suffix.size() && line.ends_with(suffix)) {
        out.push_back(line.substr(0, line.size() - suffix.size()));
      }
    }
    return out;
  }
  int count_of(std::string_view line) const {
    return static_cast<int>(std::count(trace.begin(), trace.end(), line));
  }
  static int log_count(std::string_view text) {
    int n = 0;
    for (const auto& line : Log::lines()) n += line.find(text) != std::string::npos;
    return n;
  }

  Registry registry;
  Trace trace;
  bool trace_physics = false;
  World world{registry};
};

}  // namespace engine::test
