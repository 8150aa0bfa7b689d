// The program's up-front content check, run as the real program on copies of the shipped
// content with one fault or several put in: status 2 and every fault, one line each naming the
// file, the object and the field, before anything plays.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/program_run.h"
#include "tests/support/case_names.h"

namespace {
namespace fs = std::filesystem;

// Each table entry pairs an edit of a private content copy with the exact error lines the program
// must print for it. One parameterised test applies the edit, runs the built program with
// --check-content in a child process and compares exit status, standard error and standard output.
// The remaining tests use the same helpers on unedited content, on a headless start of the game
// and on a folder argument that cannot be used. Edits go to the copy in the fixture's scratch
// folder, so the shipped content is only read.
const fs::path kContent = fs::path(RATGAME_SOURCE_DIR) / "content";

using app::test::Output;
using app::test::read_text;
using app::test::run_program;

std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // rfind from position 0 can match at the very start only, so a prefix further along a line
    // does not count. With "ratgame: content error: " the summary "ratgame: 2 content errors" is
    // passed over.
    if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
  }
  return out;
}

// Each test copies the content into a fresh folder of its own and breaks the copy.
class ContentCheck : public app::test::ProgramTest {
 protected:
  fs::path copy_content() {
    const fs::path copy = dir_ / "content";
    // A recursive copy fails on files that already exist, so a leftover copy is cleared first and
    // a second call in one test starts again from the shipped state.
    fs::remove_all(copy);
    fs::copy(kContent, copy, fs::copy_options::recursive);
    return copy;
  }
};

// Replaces the first `from` in a file of the folder; the case fails if it is not there.
void replace_in(const fs::path& file, const std::string& from, const std::string& to) {
  std::string text = read_text(file);
  const size_t at = text.find(from);
  // A fatal assertion leaves only this function, not the test that called it, so callers that must
  // not go on have to ask HasFatalFailure.
  ASSERT_NE(at, std::string::npos) << from << " not in " << file;
  text.replace(at, from.size(), to);
  // The temporary stream closes at the end of this statement, which puts the whole text on disk
  // before the program is started to read it.
  std::ofstream(file, std::ios::binary) << text;
}

// An object added at the top of level 1.
void add_to_level1(const fs::path& content, const std::string& object) {
  // The object is put in front of the existing ones with a comma after it, so the list must
  // already hold at least one object; in an empty list the comma would make the JSON malformed.
  replace_in(content / "scenes/level1.json", "\"objects\": [", "\"objects\": [" + object + ",");
}

// The path still exists afterwards but is of the wrong kind, which is a different fault from a
// missing file.
void make_folder_of(const fs::path& file) {
  fs::remove(file);
  fs::create_directories(file);
}

struct BrokenContent {
  std::string name;
  std::function<void(const fs::path& content)> break_it;
  std::vector<std::string> errors;  // the lines after "ratgame: content error: ", in order
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BrokenContent. A failing case is then shown by its name instead of the raw bytes of the struct.
void PrintTo(const BrokenContent& c, std::ostream* os) {
  *os << c.name;
}

// ContentCheck already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BrokenContentTest : public ContentCheck,
                          public ::testing::WithParamInterface<BrokenContent> {};

TEST_P(BrokenContentTest, StopsWithTwoAndEveryFault) {
  const BrokenContent& c = GetParam();
  const fs::path content = copy_content();
  c.break_it(content);
  // When an edit did not find its text the copy is still whole, and running the program on it
  // would only add misleading failures.
  if (HasFatalFailure()) return;
  const Output checked = run_program(dir_, {"--check-content", "--content", content.string()});
  EXPECT_EQ(checked.status, 2) << checked.err;
  // The whole list is compared, so a missing fault, an extra one or a change of order fails the
  // case.
  EXPECT_EQ(lines_starting(checked.err, "ratgame: content error: "), c.errors) << checked.err;
  // The summary must agree with the list in number and in plural: one fault gives "1 content
  // error", four give "4 content errors".
  const std::string count =
      std::to_string(c.errors.size()) + " content error" + (c.errors.size() == 1 ? "" : "s");
  EXPECT_NE(checked.err.find("ratgame: " + count), std::string::npos) << checked.err;
  EXPECT_EQ(checked.out, "");
}

const BrokenContent kBroken[] = {
    {"TypoInLevel2",
     [](const fs::path& content) {
       replace_in(content / "scenes/level2.json", "\"Rat\": {\"position\"",
                  "\"Rat\": {\"positon\"");
     },
     {"scenes/level2.json: object \"Level/Rat\": unknown key \"positon\" in an override (did "
      "you mean \"position\"?)"}},
    {"BadInterface",
     [](const fs::path& content) {
       std::ofstream(content / "interface.json")
           << R"({"buttons": {"Fire1": {"mouse": ["left"], "keys": ["Left Ctrll"]}}})";
     },
     {"interface.json: buttons.Fire1.keys[0]: no key is named \"Left Ctrll\""}},
    {"MalformedInterface",
     [](const fs::path& content) {
       std::ofstream(content / "interface.json") << "{\"buttons\": {\n  \"Fire1\": {}\n";
     },
     {"interface.json: line 3, column 1: malformed JSON: syntax error while parsing object - "
      "unexpected end of input; expected '}'"}},
    {"ColourOutOfRange",
     [](const fs::path& content) {
       // The three channels are all out of range, yet one line is expected for the colour as a
       // whole.
       replace_in(content / "materials.json", "\"rat_grey\": {\"color\": [0.52, 0.52, 0.54]}",
                  "\"rat_grey\": {\"color\": [2, -1, 1e30]}");
     },
     {"materials.json: material \"rat_grey\": color: expected [r, g, b] or [r, g, b, a] with "
      "each from 0 to 1, found [2, -1, 1e+30]"}},
    {"ColourFieldOutOfRange",
     [](const fs::path& content) {
       add_to_level1(
           content, R"({"name": "Tint", "components": [{"type": "Image", "color": [1.5, 0, 0]}]})");
     },
     {"scenes/level1.json: object \"Tint\": Image.color: expected [x, y, z] with each from 0 to "
      "1, found [1.5, 0, 0]"}},
    {"ZeroScale",
     [](const fs::path& content) {
       add_to_level1(content, R"({"name": "Flat", "scale": [1, 0, 1]})");
     },
     {"scenes/level1.json: object \"Flat\": scale: expected [x, y, z] or a number, each above "
      "0, found [1, 0, 1]"}},
    {"NegativeUniformScale",
     [](const fs::path& content) { add_to_level1(content, R"({"name": "Mirror", "scale": -1})"); },
     {"scenes/level1.json: object \"Mirror\": scale: expected [x, y, z] or a number, each above "
      "0, found -1"}},
    {"ColliderSizes",
     [](const fs::path& content) {
       // Two components of one object are at fault, and the first must not hide the second.
       add_to_level1(content, R"({"name": "Crate", "components": [
           {"type": "BoxCollider", "size": [1, -2, 1]},
           {"type": "SphereCollider", "radius": 0}]})");
     },
     {"scenes/level1.json: object \"Crate\": BoxCollider.size: expected [x, y, z] with each "
      "above 0, found [1, -2, 1]",
      "scenes/level1.json: object \"Crate\": SphereCollider.radius: expected a number above 0, "
      "found 0"}},
    {"FarAway",
     [](const fs::path& content) {
       // 3e38 still fits in a float, whose largest value is about 3.4e38, so it is the position
       // limit that has to reject it.
       add_to_level1(content, R"({"name": "Far", "position": [3e38, 0, 0]})");
     },
     {"scenes/level1.json: object \"Far\": position: expected [x, y, z] with each from -1000000 "
      "to 1000000, found [3e+38, 0, 0]"}},
    {"GoalOutOfRange",
     [](const fs::path& content) {
       // Zero is already a fault for countdown, which must be above 0, while burgers may be 0 and
       // needs a negative value to fail.
       replace_in(content / "scenes/level1.json", "\"countdown\": 200", "\"countdown\": 0");
       replace_in(content / "scenes/level1.json", "\"burgers\": 3", "\"burgers\": -3");
     },
     // Fields are read in name order.
     {"scenes/level1.json: object \"Goal\": LevelGoal.burgers: expected an integer at least 0, "
      "found -3",
      "scenes/level1.json: object \"Goal\": LevelGoal.countdown: expected a number above 0, "
      "found 0"}},
    {"SceneIsAFolder",
     [](const fs::path& content) { make_folder_of(content / "scenes/menu.json"); },
     {"build.json: scenes[0]: path: \"scenes/menu.json\" is a folder, not a file"}},
    {"SoundIsAFolder",
     [](const fs::path& content) { make_folder_of(content / "sounds/menu_click.wav"); },
     {"sounds.json: sound \"menu_click\": file: \"sounds/menu_click.wav\" is a folder, not a "
      "file"}},
    {"TemplateIsAFolder",
     [](const fs::path& content) { make_folder_of(content / "templates/items/glass.json"); },
     {"scenes/level5.json: object \"GlassWest\": template: \"templates/items/glass.json\" is a "
      "folder, not a file",
      "scenes/level5.json: object \"GlassEast\": template: \"templates/items/glass.json\" is a "
      "folder, not a file"}},
    {"InterfaceIsAFolder",
     [](const fs::path& content) { make_folder_of(content / "interface.json"); },
     {"interface.json: is a folder, not a file"}},
    {"SeveralFilesAtOnce",
     [](const fs::path& content) {
       std::ofstream(content / "interface.json") << R"({"axes": {"Sideways": {}}})";
       replace_in(content / "scenes/level2.json", "\"Rat\": {\"position\"",
                  "\"Rat\": {\"positon\"");
       add_to_level1(content, R"({"name": "Flat", "scale": 0})");
       // This is a fault of type, not of range. Its line comes after that of level2, though
       // "level12" sorts before "level2" as text, so the expected order is not that of sorted file
       // names.
       replace_in(content / "scenes/level12.json", "\"enemies\": 4", "\"enemies\": \"four\"");
     },
     {"interface.json: axes.Sideways: the stick has the axes \"Horizontal\" and \"Vertical\" "
      "only",
      "scenes/level1.json: object \"Flat\": scale: expected [x, y, z] or a number, each above 0, "
      "found 0",
      "scenes/level2.json: object \"Level/Rat\": unknown key \"positon\" in an override (did "
      "you mean \"position\"?)",
      "scenes/level12.json: object \"Goal\": LevelGoal.enemies: expected an integer, found "
      "\"four\""}},
};

INSTANTIATE_TEST_SUITE_P(Content, BrokenContentTest, ::testing::ValuesIn(kBroken),
                         test_support::NameField());

TEST_F(ContentCheck, TheShippedContentIsSoundInOneLine) {
  const Output checked = run_program(dir_, {"--check-content", "--content", kContent.string()});
  EXPECT_EQ(checked.status, 0) << checked.err;
  EXPECT_EQ(checked.err, "");
  EXPECT_EQ(lines_starting(checked.out, "ratgame: content ").size(), 1u) << checked.out;
  // The scene count is fixed here and has to change whenever a scene is added to the shipped
  // content or taken out.
  EXPECT_NE(checked.out.find("is sound: 19 scenes and "), std::string::npos) << checked.out;
  EXPECT_EQ(std::count(checked.out.begin(), checked.out.end(), '\n'), 1) << checked.out;
}

// A start of the game checks the same way, before the menu: nothing plays and no progress is
// touched.
TEST_F(ContentCheck, BrokenContentStopsTheGameBeforeTheMenu) {
  const fs::path content = copy_content();
  replace_in(content / "scenes/level2.json", "\"Rat\": {\"position\"", "\"Rat\": {\"positon\"");
  // The test never creates this folder, so if it exists after the run, the program made it.
  const fs::path data = dir_ / "data";
  // The frame limit ends the run even if the check wrongly lets the game start, so the test fails
  // instead of hanging.
  const Output run = run_program(dir_, {"--headless", "--content", content.string(), "--data-dir",
                                        data.string(), "--frames", "5"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(lines_starting(run.err, "ratgame: content error: "),
            std::vector<std::string>{"scenes/level2.json: object \"Level/Rat\": unknown key "
                                     "\"positon\" in an override (did you mean \"position\"?)"})
      << run.err;
  EXPECT_EQ(run.out.find("finished after"), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(data)) << "the game started and opened its saved progress";
}

TEST_F(ContentCheck, AMissingFolderOrAFileGivenAsTheFolder) {
  std::ofstream(dir_ / "notes.txt") << "not content";
  // The first path is never created and the second is an ordinary file; each must give one line
  // that quotes the folder just as it was passed.
  for (const auto& [folder, why] : {std::pair{dir_ / "nowhere", std::string(": not found")},
                                    std::pair{dir_ / "notes.txt", std::string(": is a file, "
                                                                              "not a folder")}}) {
    const Output checked = run_program(dir_, {"--check-content", "--content", folder.string()});
    EXPECT_EQ(checked.status, 2);
    EXPECT_EQ(lines_starting(checked.err, "ratgame: content error: "),
              std::vector<std::string>{"content folder \"" + folder.string() + "\"" + why})
        << checked.err;
  }
}

}  // namespace
