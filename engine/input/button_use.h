#pragma once

#include "engine/input/input.h"

namespace engine {

class Button;

// A source outside the game (the window's pointer, a script) pressing, releasing or clicking a
// button, with the input's watcher told around it (engine/input/input.h). True when the button
// took it: a press of a button not yet held, the release of a held one (which lets go even when
// it may fire nothing), a click that fired.
bool use_button(Button& button, ButtonUse use);

}  // namespace engine
