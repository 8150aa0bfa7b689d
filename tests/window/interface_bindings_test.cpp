// The bindings of the player's devices as content gives them: what a file changes, what it keeps,
// and one clear line for a file that is wrong.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/assets.h"
#include "engine/window/interface_bindings.h"
#include "tests/support/case_names.h"
#include "tests/window/interface_fixture.h"

namespace engine::window::testing {
namespace {

// Feeds JSON to the bindings reader and checks what lands in an InterfaceBindings value. The plain
// tests start from defaults(), which the reader overwrites in place, and look buttons up through
// named(); it returns null for an absent name, so they assert on the pointer before using it. A
// table of refused texts pins the exact message for each fault. The DrawerContent tests use the
// fixture's world to check how a drawer takes its bindings up, where a key event is followed by
// begin_frame before the input is asked.
const InterfaceBindings::NamedButton* named(const InterfaceBindings& b, const char* name) {
  for (const auto& n : b.buttons) {
    if (n.name == name) return &n;
  }
  return nullptr;
}

TEST(InterfaceBindings, AFileReplacesWhatItNamesAndKeepsTheRest) {
  InterfaceBindings b = InterfaceBindings::defaults();
  std::string error;
  ASSERT_TRUE(parse_interface_bindings(R"({
      "//": "a comment",
      "buttons": {"Fire1": {"keys": ["Space", "Return"]}, "Jump": {"mouse": ["middle"]}},
      "axes": {"Vertical": {"positive": ["I"], "negative": ["K"]}},
      "stick": {"object": "Pad", "knob": "Pad/Knob"},
      "map": {"object": "Level/Map"}})",
                                       "interface.json", b, error))
      << error;
  const auto* fire1 = named(b, "Fire1");
  ASSERT_NE(fire1, nullptr);
  EXPECT_EQ(fire1->keys, (std::vector<SDL_Keycode>{SDLK_SPACE, SDLK_RETURN}));
  // An entry replaces its button whole: naming keys alone leaves no mouse button. Fire2, which the
  // file leaves out, keeps its right button from the defaults.
  EXPECT_TRUE(fire1->mouse_buttons.empty()) << "the file gave Fire1 no mouse button";
  ASSERT_NE(named(b, "Fire2"), nullptr);
  EXPECT_EQ(named(b, "Fire2")->mouse_buttons, (std::vector<uint8_t>{SDL_BUTTON_RIGHT}));
  // Jump is not among the defaults, so a new button name adds a button. A new axis name is refused
  // instead, as the UnknownAxis row below shows.
  ASSERT_NE(named(b, "Jump"), nullptr);
  EXPECT_EQ(named(b, "Jump")->mouse_buttons, (std::vector<uint8_t>{SDL_BUTTON_MIDDLE}));
  // Still two: Vertical was replaced in place, not appended, and the other axis keeps its default
  // keys.
  ASSERT_EQ(b.axes.size(), 2u);
  for (const auto& a : b.axes) {
    if (a.name == "Vertical") {
      EXPECT_EQ(a.positive, (std::vector<SDL_Keycode>{SDLK_i}));
      EXPECT_EQ(a.negative, (std::vector<SDL_Keycode>{SDLK_k}));
    } else {
      EXPECT_EQ(a.positive, (std::vector<SDL_Keycode>{SDLK_d, SDLK_RIGHT}));
    }
  }
  EXPECT_EQ(b.stick_object, "Pad");
  EXPECT_EQ(b.knob_object, "Pad/Knob");
  EXPECT_EQ(b.map_object, "Level/Map");
}

struct BadFile {
  const char* name;
  const char* text;
  const char* error;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BadFile;
// without it a failure would print the struct's raw bytes.
void PrintTo(const BadFile& c, std::ostream* os) {
  *os << c.name;
}

class BadInterfaceFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadInterfaceFile, IsRefusedWithOneLineNamingTheEntry) {
  InterfaceBindings b = InterfaceBindings::defaults();
  // Copied before the call because the parser writes into b. Some rows put a good entry ahead of
  // the bad one, such as "Space" before "Ctrl-ish", where storing while reading could leave half a
  // file behind.
  const InterfaceBindings before = b;
  std::string error;
  EXPECT_FALSE(parse_interface_bindings(GetParam().text, "interface.json", b, error));
  EXPECT_EQ(error, GetParam().error);
  EXPECT_EQ(error.find('\n'), std::string::npos);
  // Nothing of a refused file is taken.
  EXPECT_EQ(b.buttons.size(), before.buttons.size());
  EXPECT_EQ(b.buttons[0].keys, before.buttons[0].keys);
}

// List positions in the messages count from 0, so the second key is keys[1], while line and column
// count from 1: in the last row two spaces, "Fire1" in quotes, a colon and a space fill 11
// columns, which puts the brace at 12. That row also holds the JSON library's own wording, so a
// change of library can alter it.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadInterfaceFile,
    ::testing::Values(
        BadFile{"UnknownKey", R"({"buttons": {"Fire1": {"keys": ["Space", "Ctrl-ish"]}}})",
                "interface.json: buttons.Fire1.keys[1]: no key is named \"Ctrl-ish\""},
        BadFile{"MouseButtonNumber", R"({"buttons": {"Fire1": {"mouse": ["left", 4]}}})",
                "interface.json: buttons.Fire1.mouse[1]: expected \"left\", \"right\" or "
                "\"middle\", found 4"},
        BadFile{"UnknownButtonEntry",
                R"({"buttons": {"Fire1": {"keys": ["Space"], "touch": true}}})",
                "interface.json: buttons.Fire1: unknown entry \"touch\""},
        BadFile{"KeysNotAList", R"({"buttons": {"Fire1": {"keys": "Space"}}})",
                "interface.json: buttons.Fire1.keys: expected a list of key names, found a "
                "string"},
        BadFile{"UnknownAxis", R"({"axes": {"Jump": {"positive": ["Space"]}}})",
                "interface.json: axes.Jump: the stick has the axes \"Horizontal\" and "
                "\"Vertical\" only"},
        BadFile{"StickObjectNotAName", R"({"stick": {"object": 3}})",
                "interface.json: stick.object: expected an object name, found a number"},
        BadFile{"UnknownEntry", R"({"sticks": {}})",
                "interface.json: the file: unknown entry \"sticks\""},
        BadFile{"MalformedJson", "{\"buttons\": {\n  \"Fire1\": }}",
                "interface.json: line 2, column 12: malformed JSON: syntax error while parsing "
                "value - unexpected '}'; expected '[', '{', or a literal"}),
    test_support::NameField());

TEST(InterfaceBindings, TheShippedFileReadsAndNamesTheLevelsStickAndMap) {
  Assets assets;
  // An absolute root from the build makes the test independent of the working directory.
  assets.set_root(std::filesystem::path(RATGAME_SOURCE_DIR) / "content");
  InterfaceBindings b = InterfaceBindings::defaults();
  std::string error;
  ASSERT_TRUE(read_interface_bindings(assets, b, error)) << error;
  EXPECT_EQ(b.stick_object, "LevelUI/Touchpad/Stick");
  EXPECT_EQ(b.map_object, "LevelUI/Map");
  ASSERT_NE(named(b, "Fire1"), nullptr);
  ASSERT_NE(named(b, "Fire2"), nullptr);
}

using DrawerContent = InterfaceTest;

TEST_F(DrawerContent, ABrokenFileIsTheWorldsContentErrorAndTheDefaultsStillWork) {
  // The process id keeps test processes running side by side out of each other's folder.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("interface-content-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // drawer reads it.
  std::ofstream(dir / "interface.json") << R"({"buttons": {"Fire1": {"keys": ["Nope"]}}})";
  world_->assets().set_root(dir);
  // The constructor reads the file, so the root has to be set first.
  InterfaceDrawer d(*world_);
  EXPECT_EQ(world_->content_error(),
            "interface.json: buttons.Fire1.keys[0]: no key is named \"Nope\"");
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  // Left Ctrl is a default key of Fire1, so the press below shows that the refused file left the
  // defaults working.
  e.key.keysym.sym = SDLK_LCTRL;
  d.handle_event(e, kWidth, kHeight);
  d.begin_frame(kWidth, kHeight);
  EXPECT_TRUE(world_->input().button_down("Fire1"));
  std::filesystem::remove_all(dir);
}

TEST_F(DrawerContent, AFolderWithoutTheFileUsesTheDefaults) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("interface-empty-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  world_->assets().set_root(dir);
  InterfaceDrawer d(*world_);
  // A missing file is no error, unlike a broken one; the two buttons are the defaults' Fire1 and
  // Fire2.
  EXPECT_TRUE(world_->content_error().empty()) << world_->content_error();
  EXPECT_EQ(d.bindings().buttons.size(), 2u);
  std::filesystem::remove_all(dir);
}

TEST_F(DrawerContent, AFileBindsFire1ToAnotherKey) {
  std::string error;
  ASSERT_TRUE(parse_interface_bindings(R"({"buttons": {"Fire1": {"keys": ["Space"]}}})", "x",
                                       bindings_, error));
  key(SDL_KEYDOWN, SDLK_LCTRL);
  drawer().begin_frame(kWidth, kHeight);
  EXPECT_FALSE(world_->input().button_down("Fire1"));
  // Ends the first frame, so that Space is judged in a frame of its own.
  world_->step_frame(kFrame);
  key(SDL_KEYDOWN, SDLK_SPACE);
  drawer().begin_frame(kWidth, kHeight);
  EXPECT_TRUE(world_->input().button_down("Fire1"));
}

}  // namespace
}  // namespace engine::window::testing
