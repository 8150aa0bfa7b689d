/*
 * Ties each interface component type to its name. call_binding() finds types by these strings, so
 * renaming one breaks bindings that use the old name.
 */
#include "engine/ui/ui_components.h"

#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"

namespace engine {

void register_ui_components(Registry& registry) {
  registry.add<Canvas>("Canvas");
  registry.add<RectPlacement>("RectPlacement");
  registry.add<Text>("Text");
  registry.add<Image>("Image");
  registry.add<Button>("Button");
}

}  // namespace engine
