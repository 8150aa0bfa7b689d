#pragma once

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/registry.h"

namespace engine {
class World;
}

namespace destruction {

// The one frame-rate governor of the game: it measures the frame rate and from it decides which
// destruction levels may break, which levels of loose pieces are cleared, how hard the physics
// solver may work and how often a break sound may play. Made by the first piece that asks for
// it; it survives scene loads.
class FPSController_Singleton : public engine::Component {
 public:
  enum removabilityState : int { noRemoval = 0, removeDL1 = 1, removeDL2 = 2, removeDL3 = 3 };

  static void describe(engine::TypeBuilder<FPSController_Singleton>& t);

  bool displayFPS = false;
  int minFPS = 15;

 protected:
  float frameRate = 0.0f;

 public:
  float updateInterval = 0.5f;

 private:
  float accum = 0.0f;
  int frames = 0;
  float timeleft = 0.0f;

 public:
  removabilityState removalState = noRemoval;
  bool canBreakDL0 = false;
  bool canBreakDL1 = false;
  bool canBreakDL2 = false;

 private:
  static engine::Handle<FPSController_Singleton> instance;
  int _dl0Break = 0;
  int _dl1Break = 0;
  int _dl2Break = 0;
  int _dl1Remove = 0;
  int _dl2Remove = 0;
  int _dl3Remove = 0;
  double _BreakSoundDelayTime = 0.0;
  static constexpr float BREAKSOUNDDELAY = 0.25f;

  // --- lifecycle ---------------------------------------------------------------------------
 protected:
  // Registers the first governor and retires any later one; fixes the thresholds.
  void OnLoad() override;
  void OnFrame() override;
  void OnOverlay() override;

  // --- operations --------------------------------------------------------------------------
 public:
  // The governor of `world`, made (on an object named "FPSController_Singleton") when there is
  // none yet.
  static FPSController_Singleton& Instance(engine::World& world);
  // True at most once per BREAKSOUNDDELAY in the whole game.
  bool CanPlayBreakingSound();
  int GetFPS() const { return static_cast<int>(frameRate); }
  float FrameRate() const { return frameRate; }

 private:
  void CalculateFramerate();
  void SetBreakabilityState();
  void SetRemovalState();
};

class FPSController_Singleton_Extended : public FPSController_Singleton {};

}  // namespace destruction
