#pragma once

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/ui/text.h"

namespace app {

// The demo scene's one behaviour: counts presses of its button, and a delayed call ticks a
// second counter so that a run shows time passing.
class DemoCounter : public engine::Component {
 public:
  int presses = 0;
  int ticks = 0;
  float tick_interval = 1.0f;
  engine::Handle<engine::Text> label;
  // Class-wide: every press in this run, kept across scene loads.
  static int total_presses;

  static void describe(engine::TypeBuilder<DemoCounter>& t);

  void OnBegin() override;

  void press();
  void add(int amount);
  void tick();
  // Freezes and thaws game time, as a pause page would.
  void pause();
  void resume();

 private:
  void show();
};

void register_demo_components(engine::Registry& registry);

}  // namespace app
