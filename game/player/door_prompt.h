#pragma once

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/registry.h"

namespace engine {
class Animator;
class Canvas;
class Collider;
}  // namespace engine

namespace game {

// A door driven by an animator with one bool parameter, "IsOpen", on its child "Door_01". While
// the rat is inside the door's trigger volume a prompt canvas shows; the E key or an on-screen
// control raises a one-shot toggle request, which the next frame step (or the control's next
// press) carries out by flipping "IsOpen" once.
class Door : public engine::Component {
 public:
  engine::Handle<engine::Animator> animator;     // of the child "Door_01", found at start
  engine::Handle<engine::Canvas> interactionUI;  // on the object tagged "InteractionUI"
  bool OpenTrigger = false;                      // a toggle request
  bool PlayerInCollider = false;                 // the rat is inside the door's trigger volume

  static void describe(engine::TypeBuilder<Door>& t);

 protected:
  void OnBegin() override;
  void OnVolumeStay(engine::Collider& other) override { stay_in(other); }
  void OnVolumeExited(engine::Collider& other) override { leave(other); }
  void OnFrame() override;

 public:
  // The volume steps, public so that a test can drive them without a physics world.
  void stay_in(engine::Collider& other);
  void leave(engine::Collider& other);

  void OpenDoor();
  void DoorOnOpen();

 private:
  // The top canvas above the prompt (the prompt itself when it is a top canvas): the one whose
  // switch shows and hides the prompt.
  engine::Canvas* root_canvas() const;
  void show_prompt(bool shown);
  bool prompt_up() const;
};

}  // namespace game
