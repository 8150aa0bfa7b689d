/*
 * Counts presses and ticks for one component and writes both counts to a text label. describe()
 * binds fields and methods to string names, and register_demo_components() adds the type under
 * "DemoCounter", so that paths can reach them. OnBegin() schedules the ticks; press(), add() and
 * tick() each end in show(), so the label follows the counts.
 */
#include "app/demo_components.h"

#include <string>

#include "engine/core/log.h"

#include "engine/core/world.h"

namespace app {

int DemoCounter::total_presses = 0;

void DemoCounter::describe(engine::TypeBuilder<DemoCounter>& t) {
  t.field("presses", &DemoCounter::presses)
      .field("ticks", &DemoCounter::ticks)
      .field("tick_interval", &DemoCounter::tick_interval)
      .field("label", &DemoCounter::label)
      .op("press", &DemoCounter::press)
      .op("add", &DemoCounter::add)
      .static_field("total_presses", &DemoCounter::total_presses)
      .op("tick", &DemoCounter::tick)
      .op("pause", &DemoCounter::pause)
      .op("resume", &DemoCounter::resume);
}

void DemoCounter::OnBegin() {
  invoke_repeating("tick", tick_interval, tick_interval);
  show();
}

void DemoCounter::press() {
  ++presses;
  ++total_presses;
  engine::log_line("demo: button pressed " + std::to_string(presses) + " times");
  show();
}

// Leaves total_presses alone, which only press() raises here.
void DemoCounter::add(int amount) {
  presses += amount;
  show();
}

void DemoCounter::tick() {
  ++ticks;
  show();
}

void DemoCounter::pause() {
  world().set_time_scale(0.0f);
}
void DemoCounter::resume() {
  world().set_time_scale(1.0f);
}

void DemoCounter::show() {
  // An unset label skips the text; counting goes on.
  if (auto* t = label.get()) {
    t->text = "presses " + std::to_string(presses) + "   seconds " + std::to_string(ticks);
  }
}

void register_demo_components(engine::Registry& registry) {
  registry.add<DemoCounter>("DemoCounter");
}

}  // namespace app
