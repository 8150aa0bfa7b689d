#pragma once

// The advertisement placeholders as the interface draws them, in the boxes of
// interface_layout.h's AdvertLayout: the banner while the advertising service shows one, the
// rewarded panel and the full-screen advertisement while they are open, each with its label and
// the close control the player taps.

struct ImDrawList;
struct ImFont;

namespace engine {
class Advertising;
}  // namespace engine

namespace engine::window {

class ScreenSpace;

// Which of the two the player has open: the interface follows what the service has shown and
// what the player has closed since. The full-screen one covers the rewarded panel.
struct OpenAdverts {
  bool interstitial = false;
  bool rewarded = false;
};

// `ads` is null in a world without the advertising service: nothing but what is open shows.
void draw_adverts(ImDrawList& dl, const ScreenSpace& s, ImFont& font, const Advertising* ads,
                  OpenAdverts open);

}  // namespace engine::window
