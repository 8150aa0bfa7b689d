/*
 * Turns trigger contacts into the rat's actions. Each stay step chooses a rule by the touched
 * object's tag, and the rule either acts at once, as for a plate, or shows a control whose
 * operation sets state that later steps read. Food passes through several calls: picked fills the
 * mouth and opens a pick, a stay step consumes the item, OnFrame shows the mouth food and its eat
 * control, eat starts the bite, and a delayed eat_destroy empties the mouth and counts it. hidden,
 * eatbool and tear_cloth are class-wide, so OnBegin has to reset them.
 */
#include "game/player/player_interact.h"

#include <algorithm>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/mapicons/map_icon.h"
#include "engine/physics/collider.h"
#include "engine/ui/image.h"
#include "game/level/gameplay.h"
#include "game/level/object_switch.h"
#include "game/level/progress_keys.h"
#include "game/npc/animal_attack.h"
#include "game/player/door_script.h"

namespace game {
namespace {

// Levels with rules of their own, by build index.
constexpr int kHideToEatLevel = 6;       // a burger is eaten only in a hiding place
constexpr int kShrinkingWaterLevel = 7;  // drinking empties the water
constexpr int kThirstyLevel = 8;         // burgers need a full-enough drink bar; water shrinks
const engine::Vec3 kWaterShrinkPerSecond{0.1f, 0.0f, 0.25f};

void set_volume(const engine::Handle<engine::AudioSource>& source, float volume) {
  if (engine::AudioSource* s = source.get()) s->volume = volume;
}

}  // namespace

// The strings given to invoke further down (eat_destroy, eat_apple_destroy, tears_shirt_off,
// plate_vanish, glass_vanish) are also op names here, so a rename has to change both places.
void player_interact::describe(engine::TypeBuilder<player_interact>& t) {
  t.field("Pick_burger", &player_interact::Pick_burger)
      .field("Pick_apple", &player_interact::Pick_apple)
      .field("Eat_burger", &player_interact::Eat_burger)
      .field("Eat_apple", &player_interact::Eat_apple)
      .field("mouth_burger", &player_interact::mouth_burger)
      .field("mouth_apple", &player_interact::mouth_apple)
      .static_field("hidden", &player_interact::hidden)
      .field("health_bar", &player_interact::health_bar)
      .field("hit_sound", &player_interact::hit_sound)
      .field("plate_sound", &player_interact::plate_sound)
      .field("glass_sound", &player_interact::glass_sound)
      .field("water_drink", &player_interact::water_drink)
      .field("safe_alert", &player_interact::safe_alert)
      .field("tear_shirt", &player_interact::tear_shirt)
      .static_field("eatbool", &player_interact::eatbool)
      .static_field("tear_cloth", &player_interact::tear_cloth)
      .field("open_door", &player_interact::open_door)
      .field("close_door", &player_interact::close_door)
      .field("hitp1", &player_interact::hitp1)
      .field("hitp2", &player_interact::hitp2)
      .field("hitp3", &player_interact::hitp3)
      .field("player_attack", &player_interact::player_attack)
      .field("burger", &player_interact::burger)
      .field("picks_count", &player_interact::picks_count)
      .field("apple", &player_interact::apple)
      .field("enemy", &player_interact::enemy)
      .field("plate", &player_interact::plate)
      .field("drink_but", &player_interact::drink_but)
      .field("drink_bar", &player_interact::drink_bar)
      .field("drinkbox", &player_interact::drinkbox)
      .field("drinking", &player_interact::drinking)
      .field("burger_size", &player_interact::burger_size)
      .field("apple_size", &player_interact::apple_size)
      .op("picked", &player_interact::picked)
      .op("picked_off", &player_interact::picked_off)
      .op("picked_apple", &player_interact::picked_apple)
      .op("picked_apple_off", &player_interact::picked_apple_off)
      .op("eat", &player_interact::eat)
      .op("eat_apple", &player_interact::eat_apple)
      .op("eat_destroy", &player_interact::eat_destroy)
      .op("eat_apple_destroy", &player_interact::eat_apple_destroy)
      .op("tears_shirt", &player_interact::tears_shirt)
      .op("tears_shirt_off", &player_interact::tears_shirt_off)
      .op("plate_vanish", &player_interact::plate_vanish)
      .op("glass_vanish", &player_interact::glass_vanish)
      .op("drink_water", &player_interact::drink_water)
      .op("drink_water_off", &player_interact::drink_water_off);
}

// --- lifecycle -------------------------------------------------------------------------------

void player_interact::OnBegin() {
  activate(drinkbox, false);
  drinking = 0;
  activate(drink_but, false);
  if (engine::Image* bar = drink_bar.get()) {
    bar->set_fill(0.0f);
    bar->set_enabled(false);
  }
  enemy = 0;
  plate = 0;
  // The full mouth sizes are read before any bite shrinks them, because eat_destroy and
  // eat_apple_destroy restore these values. Without a mouth object the size stays at its default
  // of 1.
  if (const engine::Object* mouth = mouth_burger.get()) burger_size = mouth->local_scale();
  if (const engine::Object* mouth = mouth_apple.get()) apple_size = mouth->local_scale();
  activate(player_attack, false);
  activate(tear_shirt, false);
  // These two flags and hidden are static and outlive the component, so a value left by an earlier
  // level would otherwise carry over into this one.
  eatbool = false;
  tear_cloth = false;
  activate(safe_alert, false);
  set_volume(hit_sound, 0.0f);
  set_volume(plate_sound, 0.0f);
  set_volume(glass_sound, 0.0f);
  set_volume(water_drink, 0.0f);
  if (engine::Image* health = health_bar.get()) health->set_fill(1.0f);
  hidden = 0;
  activate(open_door, false);
  activate(close_door, false);
  activate(Pick_burger, false);
  activate(Eat_burger, false);
  activate(Eat_apple, false);
  picks_count = 0;
  pick_open_ = false;
  report_missing_references();
}

// Runs once per physics step for each volume touched, so the branches must bear being repeated:
// they set states rather than toggle them, and rules that count or destroy need their own guard.
void player_interact::stay_in(engine::Collider& other) {
  engine::Object& item = other.object();
  const std::string& tag = item.tag();
  const int level_index = world().active_scene_index();
  if (tag == "water") {
    stay_in_water(item);
  } else if (tag == "Enemy") {
    stay_at_enemy(item);
  } else if (tag == "burger") {
    // On level 8 a fill of 0.74 refuses the burger and 0.75 allows it, since the test is strictly
    // below. A missing drink bar counts as thirsty there; on other levels the bar is not
    // consulted.
    const engine::Image* drink = drink_bar.get();
    const bool thirsty =
        level_index == kThirstyLevel && (drink == nullptr || drink->fill() < kThirstyBurgerDrink);
    stay_at_food(item, Food::Burger, !thirsty);
  } else if (tag == "apple") {
    stay_at_food(item, Food::Apple, true);
  } else if (tag == "plate") {
    knock_plate(item, other);
  } else if (tag == "glass") {
    knock_glass(item);
  } else if (tag == "burgeR_ins") {
    // Shares the burger pick and the burger mouth, but skips the thirst test, so it can be taken
    // on level 8 with an empty drink bar.
    stay_at_food(item, Food::Burger, true);
  } else if (tag == "hide") {
    // Written again on every step, so when two hiding volumes overlap and the rat leaves one, the
    // 0 set by leave lasts only until the next stay step in the other.
    hidden = 1;
  } else if (tag == "door_in") {
    stay_at_door(item, DoorSide::In);
  } else if (tag == "door_out") {
    stay_at_door(item, DoorSide::Out);
  }
}

void player_interact::leave(engine::Collider& other) {
  engine::Object& item = other.object();
  const std::string& tag = item.tag();
  if (tag == "water") {
    activate(drink_but, false);
    enable(drink_bar, false);
    activate(drinkbox, false);
  } else if (tag == "Enemy") {
    activate(player_attack, false);
  } else if (tag == "burger" || tag == "burgeR_ins") {
    // A control whose pick is still held must stay up here, because its release is what calls
    // picked_off; that call hides it instead.
    if (!pick_held(Food::Burger)) activate(Pick_burger, false);
  } else if (tag == "apple") {
    if (!pick_held(Food::Apple)) activate(Pick_apple, false);
  } else if (tag == "hide") {
    hidden = 0;
  } else if (tag == "door_in") {
    leave_door(item, DoorSide::In);
  } else if (tag == "door_out") {
    leave_door(item, DoorSide::Out);
  }
}

void player_interact::OnFrame() {
  if (hidden == 1) {
    activate(safe_alert, true);
  } else if (hidden == 0) {
    activate(safe_alert, false);
  }

  const auto indicated = [](const engine::Handle<engine::Object>& h) {
    const engine::Object* o = h.get();
    return o != nullptr && o->active_self();
  };
  const bool being_hit = indicated(hitp1) || indicated(hitp2) || indicated(hitp3);
  // The level controller is looked up only while a hit indicator is active; with none showing, the
  // null controller makes in_play false.
  const gameplay* controller = being_hit ? level() : nullptr;
  // The task panel keeps the level in play but holds the game still: no hit is heard then.
  const bool in_play = controller != nullptr && controller->number == gameplay::kPlaying &&
                       world().time().time_scale > 0.0f;
  // Written every frame rather than on a change, so the sound falls silent in the first frame in
  // which the indicators go, the game is paused or the sound setting is turned off.
  set_volume(hit_sound, being_hit && in_play && progress::sound_on(world()) ? 1.0f : 0.0f);

  show_carried_burger();
  show_carried_apple();
}

// Derives the mouth burger and its eat control from burger, picks_count and eating_burger_ each
// frame. The control needs a pick begun since the last bite, as eat sets picks_count back to 0.
void player_interact::show_carried_burger() {
  if (burger == 0) {
    activate(mouth_burger, false);
    activate(Eat_burger, false);
    return;
  }
  if (burger != 1) return;
  activate(mouth_burger, true);
  if (picks_count != 0 && !eating_burger_) activate(Eat_burger, true);
  // This runs after the general rule and overrides it. On level 6 with burger 1, picks_count 3 and
  // hidden 0, the line above switches the control on and this one switches it off again within the
  // same frame.
  if (world().active_scene_index() == kHideToEatLevel) {
    activate(Eat_burger, hidden == 1 && !eating_burger_);
  }
}

// Works like the burger version but without the hiding rule, so an apple can be eaten in the open
// on level 6 too.
void player_interact::show_carried_apple() {
  if (apple == 0) {
    activate(mouth_apple, false);
    activate(Eat_apple, false);
    return;
  }
  if (apple != 1) return;
  activate(mouth_apple, true);
  if (picks_count != 0 && !eating_apple_) activate(Eat_apple, true);
}

// --- the rules of the stay step ---------------------------------------------------------------

void player_interact::stay_in_water(engine::Object& water) {
  const engine::Vec3 scale = water.local_scale();
  if (scale.x >= kWaterLeft && scale.z >= kWaterLeft) {
    enable(drink_bar, true);
    activate(drinkbox, true);
    activate(drink_but, true);
    if (drinking != 1) return;
    // Stay steps come at the physics rate, so the per-second rates are scaled by the physics step
    // and not by the frame time. At 0.25 per second, an empty bar reaches the 0.75 needed for
    // level 8 burgers after 3 seconds of drinking.
    const float step = engine::Time::kPhysicsStep;
    if (engine::Image* bar = drink_bar.get()) bar->set_fill(bar->fill() + kDrinkPerSecond * step);
    play_effect(water_drink);
    const int level_index = world().active_scene_index();
    if (level_index == kShrinkingWaterLevel || level_index == kThirstyLevel) {
      // The height is left alone, as the y rate is 0. Water of scale 1 by 1 loses z fastest and
      // drops under 0.01 after about 3.96 seconds, when x is still near 0.6.
      water.set_local_scale(scale - kWaterShrinkPerSecond * step);
    }
    return;
  }
  // A stay may still arrive after removal was asked for, so the request is made only once.
  if (!water.destroy_requested()) world().destroy(water);
  activate(drinkbox, false);
  activate(drink_but, false);
  set_volume(water_drink, 0.0f);
  enable(water_drink, false);
}

// The attack control follows the touched animal's health: a dying animal offers no attack.
void player_interact::stay_at_enemy(engine::Object& animal) {
  const Animal_attack* attacker = animal.get_component<Animal_attack>();
  if (attacker == nullptr) {
    // Stays repeat every step, so the animal's handle is remembered to keep the message to one per
    // animal.
    const engine::Handle<engine::Object> h(&animal);
    if (std::find(enemy_logged_.begin(), enemy_logged_.end(), h) == enemy_logged_.end()) {
      enemy_logged_.push_back(h);
      engine::log_line("player_interact: \"" + animal.name() +
                       "\" is tagged \"Enemy\" but carries no Animal_attack");
    }
    return;
  }
  // The comparison is strict: an animal at exactly 0.1 health already hides the control.
  activate(player_attack, attacker->enemyHealth > kAttackableHealth);
}

// One pick takes one item, of the kind picked, and only into an empty mouth: the control is
// offered while the mouth of its kind is empty, and a pick held on while the rat walks on takes
// nothing more (it would be lost uncounted, the rat carrying one at most).
void player_interact::stay_at_food(engine::Object& item, Food kind, bool may_take) {
  const engine::Handle<engine::Object>& pick_control =
      kind == Food::Burger ? Pick_burger : Pick_apple;
  if (!may_take) {
    activate(pick_control, false);
    return;
  }
  if (pick_held(kind)) {
    if (pick_open_) {
      // Closed before the item is consumed, so if two burgers overlap the rat in the same step,
      // the first one handled is taken and the second finds the pick closed.
      pick_open_ = false;
      consume(item);
    }
    return;
  }
  activate(pick_control, (kind == Food::Burger ? burger : apple) == 0);
}

void player_interact::knock_plate(engine::Object& plate_object, engine::Collider& touched) {
  ++plate;
  // Solid from now on, so the plate reports no further stays and is counted once.
  engine::Collider* volume = plate_object.get_component<engine::SphereCollider>();
  // Without a sphere collider the touched collider is made solid, so the plate is still counted
  // just once. The message appears once per rat, not once per plate.
  if (volume == nullptr) {
    if (!plate_without_sphere_logged_) {
      engine::log_line("player_interact: plate \"" + plate_object.name() +
                       "\" has no sphere collider; the touched collider is made solid instead");
    }
    plate_without_sphere_logged_ = true;
    volume = &touched;
  }
  volume->is_trigger = false;
  play_effect(plate_sound);
  invoke("plate_vanish", kCrockeryTime);
  // The plate stays in the scene for the same 2 seconds as its sound, while its map icon goes at
  // once.
  world().destroy(plate_object, kCrockeryTime);
  remove_icon(plate_object);
}

void player_interact::knock_glass(engine::Object& glass) {
  play_effect(glass_sound);
  invoke("glass_vanish", kCrockeryTime);
  world().destroy(glass, kCrockeryTime);
}

// The door controls follow the door's position while the rat stands on one of its sides and is
// at the door; elsewhere in a side volume (the door's own trigger not reached) only the side
// flag is cleared and the controls keep their state.
void player_interact::stay_at_door(engine::Object& volume, DoorSide side) {
  door_script* door = door_of(volume);
  if (door == nullptr) return;
  // A reference to the flag of the side being stood on, so both sides share the code below and the
  // other side's flag is untouched.
  int32_t& on_side = side == DoorSide::In ? door->in_door : door->out_door;
  if (door->player_door != 1) {
    on_side = 0;
    return;
  }
  on_side = 1;
  const DoorControls controls = door_controls(door->door_pos, side);
  if (!controls.known) return;
  activate(open_door, controls.open);
  activate(close_door, controls.close);
}

void player_interact::leave_door(engine::Object& volume, DoorSide side) {
  // The controls are hidden before the door is looked up, so they go even when the volume belongs
  // to no door.
  activate(open_door, false);
  activate(close_door, false);
  if (door_script* door = door_of(volume)) {
    (side == DoorSide::In ? door->in_door : door->out_door) = 0;
  }
}

// Every door volume belongs to a door on itself or a parent; one that does not is a content
// fault, said once per volume.
door_script* player_interact::door_of(engine::Object& volume) {
  if (door_script* door = volume.get_component_in_parent<door_script>()) return door;
  const engine::Handle<engine::Object> h(&volume);
  if (std::find(doorless_logged_.begin(), doorless_logged_.end(), h) == doorless_logged_.end()) {
    doorless_logged_.push_back(h);
    engine::log_line("player_interact: door volume \"" + volume.name() + "\" (tag \"" +
                     volume.tag() + "\") has no door_script on itself or a parent");
  }
  return nullptr;
}

// While a pick is held its control stays up for the release, which finishes the pick and hides
// it (a control hidden while held would let go without finishing the pick): the item taken
// leaves the scene, which ends its volume, and other items are walked past.
bool player_interact::pick_held(Food kind) const {
  // The kind matters as well as the count: while an apple pick is held, burger controls still
  // follow their usual rule.
  return picks_count == kPickUnderWay && pick_kind_ == kind;
}

void player_interact::consume(engine::Object& item) {
  // An item already due for removal has lost its icon, and a second pass would log a false
  // missing-icon message.
  if (item.destroy_requested()) return;
  remove_icon(item);
  world().destroy(item);
}

// Every item the rat takes or knocks is marked on the map; one that is not is a content fault,
// said once per item (an item goes when it is taken, so it cannot be said twice).
void player_interact::remove_icon(engine::Object& item) {
  if (engine::remove_map_icon(item)) return;
  engine::log_line("player_interact: \"" + item.name() + "\" (tag \"" + item.tag() +
                   "\") carries no map icon to remove");
}

void player_interact::play_effect(const engine::Handle<engine::AudioSource>& source) {
  engine::AudioSource* s = source.get();
  if (s == nullptr) return;
  // With sound turned off the source is still enabled but its volume is left as it was, which is 0
  // after OnBegin or after the matching stop operation.
  s->set_enabled(true);
  if (progress::sound_on(world())) s->volume = 1.0f;
}

// --- operations ------------------------------------------------------------------------------

void player_interact::picked() {
  // Must come before burger is set: start_pick opens the pick only if the mouth is still empty, so
  // the other order would never take an item.
  start_pick(Food::Burger);
  burger = 1;
  picks_count = kPickUnderWay;
}

void player_interact::picked_off() {
  pick_open_ = false;
  // Finished is 3 and not 0, because the eat control appears only while picks_count is nonzero.
  picks_count = kPickFinished;
  activate(Pick_burger, false);
}

void player_interact::picked_apple() {
  // As with the burger, the mouth has to be tested before apple is set to 1.
  start_pick(Food::Apple);
  picks_count = kPickUnderWay;
  apple = 1;
}

void player_interact::picked_apple_off() {
  pick_open_ = false;
  picks_count = kPickFinished;
  activate(Pick_apple, false);
}

// A pick into a full mouth takes nothing: the one in the mouth would be lost uncounted.
void player_interact::start_pick(Food kind) {
  pick_kind_ = kind;
  pick_open_ = (kind == Food::Burger ? burger : apple) == 0;
}

void player_interact::eat() {
  if (eating_burger_) return;
  eating_burger_ = true;
  eatbool = true;
  if (engine::Object* mouth = mouth_burger.get()) {
    // One bite per press, not a gradual shrink: a frame of 0.02 seconds takes 0.02 off each axis,
    // and eat_destroy puts the stored size back.
    mouth->set_local_scale(mouth->local_scale() - engine::Vec3(world().time().frame_time));
  }
  // The count is shared by both foods. Clearing it does not hide an apple's eat control that is
  // already up, since show_carried_apple only switches that off when apple is 0.
  picks_count = 0;
  pick_open_ = false;
  // burger stays 1 until this fires a second later, so a pick pressed during the bite finds the
  // mouth full and takes nothing.
  invoke("eat_destroy", kEatTime);
  activate(Eat_burger, false);
}

void player_interact::eat_apple() {
  if (eating_apple_) return;
  eating_apple_ = true;
  eatbool = true;
  if (engine::Object* mouth = mouth_apple.get()) {
    mouth->set_local_scale(mouth->local_scale() - engine::Vec3(world().time().frame_time));
  }
  picks_count = 0;
  pick_open_ = false;
  invoke("eat_apple_destroy", kEatTime);
  activate(Eat_apple, false);
}

void player_interact::eat_destroy() {
  eating_burger_ = false;
  eatbool = false;
  if (engine::Object* mouth = mouth_burger.get()) {
    mouth->set_active(false);
    mouth->set_local_scale(burger_size);
  }
  burger = 0;
  // The bite is counted here and not at the press; with no controller found, the mouth is still
  // emptied but nothing is counted.
  if (gameplay* controller = level()) controller->burgers_amount += 1;
}

void player_interact::eat_apple_destroy() {
  eating_apple_ = false;
  eatbool = false;
  if (engine::Object* mouth = mouth_apple.get()) {
    mouth->set_active(false);
    mouth->set_local_scale(apple_size);
  }
  apple = 0;
  if (gameplay* controller = level()) controller->apple_amount += 1;
}

// Raises tear_cloth, which a shirt spot sees in its own stay or exit step and answers with
// claim_tear. Presses during the 2 seconds are ignored.
void player_interact::tears_shirt() {
  if (tearing_) return;
  tearing_ = true;
  tear_claimed_ = false;
  tear_cloth = true;
  invoke("tears_shirt_off", kTearTime);
}

bool player_interact::claim_tear() {
  // The first spot to ask wins; the claim is cleared only by the next tears_shirt, so two spots
  // under the rat cannot both swap for one press.
  if (!tearing_ || tear_claimed_) return false;
  tear_claimed_ = true;
  return true;
}

void player_interact::tears_shirt_off() {
  tearing_ = false;
  tear_cloth = false;
  activate(tear_shirt, false);
  if (gameplay* controller = level()) controller->shirts_amount += 1;
}

void player_interact::plate_vanish() {
  set_volume(plate_sound, 0.0f);
  enable(plate_sound, false);
}

void player_interact::glass_vanish() {
  set_volume(glass_sound, 0.0f);
  enable(glass_sound, false);
}

void player_interact::drink_water() {
  // Only a flag: the bar, the sound and the water are handled by stay_in_water on its next step.
  drinking = 1;
}

void player_interact::drink_water_off() {
  drinking = 0;
  enable(water_drink, false);
  set_volume(water_drink, 0.0f);
}

// --- helpers ---------------------------------------------------------------------------------

gameplay* player_interact::level() {
  gameplay* controller = level_.get();
  // The cached controller is looked up again once it is gone or inactive in the scene. The search
  // can also find none, so callers test the result.
  if (controller == nullptr || !controller->object().active_in_scene()) {
    controller = world().find_single<gameplay>();
    level_ = controller;
  }
  return controller;
}

// Missing references do not stop the level, since their users test the handle first. The names are
// gathered into one line, such as "drink_bar, mouth_apple", and nothing is logged when all are
// set.
void player_interact::report_missing_references() const {
  std::string missing;
  auto note = [&](const char* name, bool present) {
    if (present) return;
    if (!missing.empty()) missing += ", ";
    missing += name;
  };
  note("health_bar", static_cast<bool>(health_bar));
  note("drink_bar", static_cast<bool>(drink_bar));
  note("Pick_burger", static_cast<bool>(Pick_burger));
  note("Eat_burger", static_cast<bool>(Eat_burger));
  note("mouth_burger", static_cast<bool>(mouth_burger));
  note("Pick_apple", static_cast<bool>(Pick_apple));
  note("Eat_apple", static_cast<bool>(Eat_apple));
  note("mouth_apple", static_cast<bool>(mouth_apple));
  if (!missing.empty()) {
    engine::log_line("player_interact on \"" + object().name() +
                     "\": not set in the scene: " + missing);
  }
}

}  // namespace game
