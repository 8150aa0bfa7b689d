/*
 * Measures an averaged frame rate and turns it into limits for the destruction system. One
 * registered instance does the work, reached through Instance, which creates it on demand. Each
 * frame it updates the average first, because the solver iterations, the break flags and the
 * removal state are all derived from it. The thresholds are multiples of minFPS and are fixed at
 * load.
 */
#include "destruction/control/fps_controller_singleton.h"

#include <cstdio>
#include <string_view>

#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/ui/overlay.h"

namespace destruction {

// Shared by all worlds in the process, which is why both OnLoad and Instance compare the world
// before accepting it.
engine::Handle<FPSController_Singleton> FPSController_Singleton::instance;

void FPSController_Singleton::describe(engine::TypeBuilder<FPSController_Singleton>& t) {
  t.field("displayFPS", &FPSController_Singleton::displayFPS)
      .field("minFPS", &FPSController_Singleton::minFPS)
      .field("frameRate", &FPSController_Singleton::frameRate)
      .field("updateInterval", &FPSController_Singleton::updateInterval)
      .field("accum", &FPSController_Singleton::accum)
      .field("frames", &FPSController_Singleton::frames)
      .field("timeleft", &FPSController_Singleton::timeleft)
      .enum_field("removalState", &FPSController_Singleton::removalState,
                  {{"noRemoval", noRemoval},
                   {"removeDL1", removeDL1},
                   {"removeDL2", removeDL2},
                   {"removeDL3", removeDL3}})
      .field("canBreakDL0", &FPSController_Singleton::canBreakDL0)
      .field("canBreakDL1", &FPSController_Singleton::canBreakDL1)
      .field("canBreakDL2", &FPSController_Singleton::canBreakDL2)
      .static_field("instance", &FPSController_Singleton::instance)
      .field("_dl0Break", &FPSController_Singleton::_dl0Break)
      .field("_dl1Break", &FPSController_Singleton::_dl1Break)
      .field("_dl2Break", &FPSController_Singleton::_dl2Break)
      .field("_dl1Remove", &FPSController_Singleton::_dl1Remove)
      .field("_dl2Remove", &FPSController_Singleton::_dl2Remove)
      .field("_dl3Remove", &FPSController_Singleton::_dl3Remove)
      .field("_BreakSoundDelayTime", &FPSController_Singleton::_BreakSoundDelayTime);
}

void FPSController_Singleton::OnLoad() {
  FPSController_Singleton* registered = instance.get();
  // A governor left from another world (tests run many) does not govern this one.
  if (registered && &registered->world() != &world()) registered = nullptr;
  if (!registered) {
    instance = this;
    world().dont_destroy_on_load(object());
  } else if (registered != this) {
    // Destroys this component and not its object, which may carry other components.
    world().destroy(*this);
  }
  // minFPS is read here once, so changing it later does not move the thresholds. With the default
  // 15, breaking and removal both use 15, 30 and 45.
  const int m = minFPS;
  _dl0Break = m;
  _dl1Break = 2 * m;
  _dl2Break = 3 * m;
  _dl1Remove = m;
  _dl2Remove = 2 * m;
  _dl3Remove = 3 * m;
}

void FPSController_Singleton::OnFrame() {
  if (instance.get() != this) return;  // a retired duplicate takes no part
  CalculateFramerate();
  // Truncates to one iteration per full 10 frames per second: 45 gives 4, and 70 or more gives 7.
  const int iterations = frameRate < 70.0f ? static_cast<int>(frameRate / 10.0f) : 7;
  engine::PhysicsWorld::of(world()).set_solver_iterations(iterations);
  SetBreakabilityState();
  SetRemovalState();
}

void FPSController_Singleton::OnOverlay() {
  if (!displayFPS) return;
  const int x = world().platform().graphics.screen_width / 2;
  // Into a fixed buffer: the box is drawn every frame and must not allocate.
  char digits[16];
  const int value = static_cast<int>(frameRate);
  const int length = std::snprintf(digits, sizeof digits, "%d", value);
  world().service<engine::Overlay>().box(x, 0, 100, 25,
                                         std::string_view(digits, static_cast<size_t>(length)));
}

FPSController_Singleton& FPSController_Singleton::Instance(engine::World& world) {
  FPSController_Singleton* registered = instance.get();
  if (registered && &registered->world() == &world) return *registered;
  engine::Object& holder = world.create_object("FPSController_Singleton");
  // Its load step registers it.
  return *holder.add_component<FPSController_Singleton>();
}

// A true answer also claims the slot, so call this only when a sound will really be played. After
// a claim at game time 3, requests up to and including 3.25 are refused.
bool FPSController_Singleton::CanPlayBreakingSound() {
  const double now = world().time().game_time;
  if (now > _BreakSoundDelayTime) {
    _BreakSoundDelayTime = now + BREAKSOUNDDELAY;
    return true;
  }
  return false;
}

// Averages the rates of single frames over one interval: frames of 0.02 and 0.04 at normal speed
// give 50 and 25, so 37.5. Multiplying by the time scale cancels slow motion: at half speed a
// frame of 0.01 still counts as 50. timeleft starts at 0, so the first frame with a running clock
// already yields a rate.
void FPSController_Singleton::CalculateFramerate() {
  const engine::Time& time = world().time();
  timeleft -= time.frame_time;
  // With the clock stopped a frame says nothing about the device's speed.
  if (time.frame_time > 0.0f) {
    accum += time.time_scale / time.frame_time;
    ++frames;
  }
  if (timeleft <= 0.0f && frames > 0) {
    frameRate = accum / static_cast<float>(frames);
    timeleft = updateInterval;
    accum = 0.0f;
    frames = 0;
  }
}

// A rate equal to a threshold still allows breaking. At 20 with the default thresholds, DL0 may
// break while DL1 and DL2 may not.
void FPSController_Singleton::SetBreakabilityState() {
  canBreakDL0 = !(frameRate < static_cast<float>(_dl0Break));
  canBreakDL1 = !(frameRate < static_cast<float>(_dl1Break));
  canBreakDL2 = !(frameRate < static_cast<float>(_dl2Break));
}

void FPSController_Singleton::SetRemovalState() {
  // Tested from the lowest threshold up, because a rate below the first is below the others too.
  // With the defaults, 10 gives removeDL1, 20 gives removeDL2, 40 gives removeDL3, and 45 or more
  // gives noRemoval.
  if (frameRate < static_cast<float>(_dl1Remove)) {
    removalState = removeDL1;
  } else if (frameRate < static_cast<float>(_dl2Remove)) {
    removalState = removeDL2;
  } else if (frameRate < static_cast<float>(_dl3Remove)) {
    removalState = removeDL3;
  } else {
    removalState = noRemoval;
  }
}

}  // namespace destruction
