#include "engine/input/button_use.h"

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"

namespace engine {

bool use_button(Button& button, ButtonUse use) {
  InputWatcher* watcher = button.world().input().watcher();
  if (watcher) watcher->button_use(button.object(), use);
  bool took = false;
  switch (use) {
    case ButtonUse::Press:
      took = button.press();
      break;
    case ButtonUse::Release:
      // A held button made unusable still lets go, which a replay must do too.
      took = button.pressed();
      button.release();
      break;
    case ButtonUse::Click:
      took = button.click();
      break;
  }
  if (watcher) watcher->button_used(took);
  return took;
}

}  // namespace engine
