/*
 * Toggles a door's animator bool through a request that is raised in one step and carried out in a
 * later one. The volume steps show or hide the prompt and record whether the player is inside. The
 * key in OnFrame and the DoorOnOpen operation raise the request only while the prompt is up and
 * the player is inside, and OpenDoor then flips the bool.
 */
#include "game/player/door_prompt.h"

#include <string>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/ui/canvas.h"

namespace game {
namespace {

constexpr const char* kLeafName = "Door_01";
constexpr const char* kOpenParameter = "IsOpen";
constexpr const char* kPromptTag = "InteractionUI";
constexpr const char* kToggleKey = "E";

}  // namespace

void Door::describe(engine::TypeBuilder<Door>& t) {
  t.field("animator", &Door::animator)
      .field("interactionUI", &Door::interactionUI)
      .field("OpenTrigger", &Door::OpenTrigger)
      .field("PlayerInCollider", &Door::PlayerInCollider)
      .op("OpenDoor", &Door::OpenDoor)
      .op("DoorOnOpen", &Door::DoorOnOpen);
}

void Door::OnBegin() {
  animator = nullptr;
  for (engine::Object* child : object().children()) {
    // A child with the right name but no Animator does not end the search; a later one may still
    // match.
    if (child->name() != kLeafName) continue;
    animator = child->get_component<engine::Animator>();
    if (animator) break;
  }
  if (!animator) {
    engine::log_line("Door on \"" + object().name() + "\": no child \"" + kLeafName +
                     "\" with an Animator; the door cannot open");
  }
  interactionUI = nullptr;
  if (engine::Object* prompt = world().find_with_tag(kPromptTag)) {
    interactionUI = prompt->get_component<engine::Canvas>();
  }
  if (!interactionUI) {
    engine::log_line("Door on \"" + object().name() + "\": no active object tagged \"" +
                     kPromptTag + "\" with a Canvas; the door cannot be opened");
  }
  show_prompt(false);
}

void Door::stay_in(engine::Collider& other) {
  if (!other.object().compare_tag("Player")) return;
  show_prompt(true);
  PlayerInCollider = true;
}

void Door::leave(engine::Collider& other) {
  if (!other.object().compare_tag("Player")) return;
  show_prompt(false);
  // A request the rat did not see through is dropped with it, prompt or none.
  OpenTrigger = false;
  PlayerInCollider = false;
}

void Door::OnFrame() {
  // The pending request is served before the key is read, so a press acts on the following frame.
  // In the other order it would be consumed in the frame that raised it.
  if (OpenTrigger) {
    OpenDoor();
    OpenTrigger = false;
  }
  if (prompt_up() && world().input().key_down(kToggleKey) && PlayerInCollider) {
    OpenTrigger = true;
  }
}

void Door::OpenDoor() {
  engine::Animator* a = animator.get();
  if (a == nullptr) return;
  a->set_bool(kOpenParameter, !a->get_bool(kOpenParameter));
}

void Door::DoorOnOpen() {
  // Serves a pending request before raising a new one, so quick presses are not merged. Two
  // presses between frames flip the bool once here and once more in the next OnFrame, leaving it
  // as it was.
  if (OpenTrigger) {
    OpenDoor();
    OpenTrigger = false;
  }
  if (prompt_up() && PlayerInCollider) OpenTrigger = true;
}

engine::Canvas* Door::root_canvas() const {
  engine::Canvas* root = interactionUI.get();
  if (root == nullptr) return nullptr;
  // The walk goes on to the topmost parent without stopping at the first canvas, so the outermost
  // one wins.
  for (const engine::Object* o = root->object().parent(); o != nullptr; o = o->parent()) {
    if (engine::Canvas* above = o->get_component<engine::Canvas>()) root = above;
  }
  return root;
}

void Door::show_prompt(bool shown) {
  if (engine::Canvas* root = root_canvas()) root->set_enabled(shown);
}

bool Door::prompt_up() const {
  const engine::Canvas* prompt = interactionUI.get();
  return prompt != nullptr && prompt->is_active_and_enabled();
}

}  // namespace game
