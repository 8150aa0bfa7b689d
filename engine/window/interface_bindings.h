#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Assets;
}

namespace engine::window {

// What the player's devices mean to the game, and which scene objects the interface drives:
// named buttons ("Fire1") on mouse buttons and keys, the stick's axes on keys, the objects that
// are the on-screen stick, its knob and the level's map. Content may replace any part of it in
// the content folder's "interface.json": a button or axis the file names gets the file's
// bindings (an empty list unbinds), and what the file leaves out keeps the defaults.
struct InterfaceBindings {
  struct NamedButton {
    std::string name;
    std::vector<uint8_t> mouse_buttons;  // SDL_BUTTON_LEFT and so on; a touch counts as left
    std::vector<SDL_Keycode> keys;
  };
  struct AxisKeys {
    std::string name;
    std::vector<SDL_Keycode> negative;
    std::vector<SDL_Keycode> positive;
  };

  std::vector<NamedButton> buttons;
  std::vector<AxisKeys> axes;
  // Names or paths of scene objects (empty: none). Without a stick object in the scene the
  // interface draws a stick of its own, bottom left, while something walks by the stick.
  std::string stick_object;
  std::string knob_object;
  std::string map_object;

  // Fire1 on the left mouse button and Left Ctrl, Fire2 on the right one and Left Alt; the stick
  // on WASD and the arrow keys.
  static InterfaceBindings defaults();
};

inline constexpr std::string_view kInterfaceFile = "interface.json";

// Parses the text of an interface file over `out` (normally the defaults). False with one line
// in `error` naming the file and the entry at fault; `out` is then unchanged.
bool parse_interface_bindings(const std::string& text, std::string_view file,
                              InterfaceBindings& out, std::string& error);

// Reads kInterfaceFile from the content folder. A folder without one keeps `out` as it is.
bool read_interface_bindings(const Assets& assets, InterfaceBindings& out, std::string& error);

}  // namespace engine::window
