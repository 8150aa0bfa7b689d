#pragma once

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/registry.h"

namespace engine {
class AudioSource;
}

namespace game {

class menu;

// A button's click sound in step with the menu's sound-effects switch: the audio source on the
// same object plays at full volume while the switch is on and is silent while it is off.
class buton_vol : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<buton_vol>& t);

 protected:
  void OnFrame() override;

 private:
  menu* main_menu();

  engine::Handle<menu> menu_;
  engine::Handle<engine::AudioSource> source_;
};

// What a device of a given memory size gets.
struct QualityTier {
  int quality_level = 4;
  bool disable_shadows = false;
  float far_clip = 200.0f;
};
QualityTier quality_tier(int device_memory_mb);

// Picks the rendering quality from the device's memory when its scene starts: the quality
// preset, shadows, and how far the scene's cameras see.
class OptimizeGame : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<OptimizeGame>& t);

 protected:
  void OnBegin() override;
};

// Lets a control switch whether a touch that starts on an interface control is left to the
// control rather than moving the stick.
class UICompatibility : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<UICompatibility>& t);

  void SetCompatibility(bool value);
};

// A component with no fields and no behaviour; scenes may carry it as a marker.
class NewBehaviourScript : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<NewBehaviourScript>&) {}
};

}  // namespace game
