#include "app/random_input.h"

#include "engine/core/object.h"
#include "engine/input/key_names.h"
#include "engine/ui/button.h"

namespace app {
namespace {

// Per frame, at 60 frames a second: a tap about every 1.5 s, a key about every second, a named
// button about every 2 s, and a new push of the stick every 0.2 to 2 s. Often enough to reach
// every page in a few minutes of play, seldom enough that the game gets to answer each press.
constexpr double kTapChance = 1.0 / 90.0;
constexpr double kKeyChance = 1.0 / 60.0;
constexpr double kNamedButtonChance = 1.0 / 120.0;

}  // namespace

void RandomInput::before_frame(engine::World& world) {
  ++frames_;
  if (world.active_scene_name() != last_scene_) {
    last_scene_ = world.active_scene_name();
    ++scene_loads_;
  }
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  steer(world);
  if (chance(random_) < kTapChance) use_a_button(world);
  if (chance(random_) < kKeyChance) {
    const auto keys = engine::key_names();
    world.input().press_key(keys[random_() % keys.size()]);
    ++keys_;
  }
  if (chance(random_) < kNamedButtonChance) {
    world.input().press_button(random_() % 2 == 0 ? "Fire1" : "Fire2");
    ++named_;
  }
}

void RandomInput::steer(engine::World& world) {
  const double now = world.time().real_time;
  if (now < stick_until_) return;
  std::uniform_real_distribution<float> axis(-1.0f, 1.0f);
  std::uniform_real_distribution<double> hold(0.2, 2.0);
  // Now and then the stick is let go, as a thumb does.
  const bool let_go = random_() % 4 == 0;
  world.input().set_axis("Horizontal", let_go ? 0.0f : axis(random_));
  world.input().set_axis("Vertical", let_go ? 0.0f : axis(random_));
  stick_until_ = now + hold(random_);
  ++stick_moves_;
}

void RandomInput::use_a_button(engine::World& world) {
  found_.clear();
  world.find_all(found_);
  usable_.clear();
  for (engine::Button* b : found_) {
    if (b->clickable && b->enabled()) usable_.push_back(b);
  }
  if (usable_.empty()) return;
  engine::Button* b = usable_[random_() % usable_.size()];
  // Mostly taps; sometimes a press let go at once, or one that is never let go (a thumb that
  // slides off), which the button must survive too.
  switch (random_() % 8) {
    case 0:
      b->press();
      b->release();
      ++holds_;
      break;
    case 1:
      b->press();
      ++holds_;
      break;
    default:
      b->click();
      ++taps_;
      break;
  }
}

std::string RandomInput::summary() const {
  return "random input: " + std::to_string(frames_) + " frames, " + std::to_string(taps_) +
         " taps, " + std::to_string(holds_) + " presses, " + std::to_string(keys_) + " keys, " +
         std::to_string(named_) + " named buttons, " + std::to_string(stick_moves_) +
         " pushes of the stick, " + std::to_string(scene_loads_) + " scenes";
}

}  // namespace app
