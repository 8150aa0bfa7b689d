// The authors' documents against the program: docs/components.md is what `ratgame --describe`
// prints, and every JSON example of docs/content.md loads. The examples are put into a copy of
// the shipped content (scenes as scenes, templates as templates, shared entries into the shared
// files) and the real program's content check loads them all.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/program_run.h"

namespace {
namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kSource = RATGAME_SOURCE_DIR;

using app::test::Output;
using app::test::read_text;
using app::test::run_program;
using app::test::ScratchDir;

TEST(Docs, TheComponentReferenceIsWhatTheProgramPrints) {
  ScratchDir dir;
  const Output described = run_program(dir.path(), {"--describe"});
  ASSERT_EQ(described.status, 0) << described.err;
  const std::string written = read_text(kSource / "docs/components.md");
  if (described.out == written) return;
  // The first line that differs, so the failure says where.
  std::istringstream a(described.out);
  std::istringstream b(written);
  std::string line_a;
  std::string line_b;
  int line = 0;
  for (bool more = true; more;) {
    ++line;
    const bool got_a = static_cast<bool>(std::getline(a, line_a));
    const bool got_b = static_cast<bool>(std::getline(b, line_b));
    if (!got_a) line_a = "(the end)";
    if (!got_b) line_b = "(the end)";
    more = (got_a || got_b) && line_a == line_b;
  }
  FAIL() << "docs/components.md is out of date; make it again with\n"
         << "  build/ratgame --describe > docs/components.md\n"
         << "first difference at line " << line << ":\n  program: " << line_a
         << "\n  file:    " << line_b;
}

// A fenced JSON block of docs/content.md: "```json KIND", where KIND says how it loads:
// "scene", "object", "component" or "file=PATH".
struct Example {
  int line = 0;  // of the opening fence
  std::string kind;
  std::string text;
};

std::vector<Example> json_examples(const std::string& markdown) {
  std::vector<Example> out;
  std::istringstream in(markdown);
  std::string line;
  int number = 0;
  Example* open = nullptr;
  while (std::getline(in, line)) {
    ++number;
    if (open) {
      if (line.rfind("```", 0) == 0) {
        open = nullptr;
      } else {
        open->text += line + "\n";
      }
    } else if (line.rfind("```json", 0) == 0) {
      out.push_back({number, line.size() > 7 ? line.substr(8) : "", ""});
      open = &out.back();
    }
  }
  return out;
}

json read_json(const fs::path& file) {
  return fs::exists(file) ? json::parse(read_text(file)) : json::object();
}

void write_json(const fs::path& file, const json& j) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << j.dump(2);
}

// Puts one example into the content folder: what the game would load it as.
void place(const Example& e, const json& j, const fs::path& content, json& build) {
  const std::string at = "docs/content.md line " + std::to_string(e.line);
  const std::string name = "doc_line_" + std::to_string(e.line);
  auto add_scene = [&](const std::string& path) {
    for (const json& entry : build["scenes"]) {
      if (entry["path"] == path) return;
    }
    build["scenes"].push_back({{"name", name}, {"path", path}});
  };
  auto wrap = [&](const json& object) {
    const std::string path = "scenes/doc/" + name + ".json";
    write_json(content / path, json{{"objects", json::array({object})}});
    add_scene(path);
  };
  if (e.kind == "scene") {
    const std::string path = "scenes/doc/" + name + ".json";
    write_json(content / path, j);
    add_scene(path);
  } else if (e.kind == "object") {
    wrap(j);
  } else if (e.kind == "component") {
    wrap(json{{"name", "Holder"}, {"components", json::array({j})}});
  } else if (e.kind.rfind("file=", 0) == 0) {
    const std::string file = e.kind.substr(5);
    if (file == "build.json") {
      // Its scenes join the build list; those it names that are not written stay empty.
      for (const json& entry : j["scenes"]) {
        bool known = false;
        for (const json& other : build["scenes"]) known = known || other["name"] == entry["name"];
        if (!known) build["scenes"].push_back(entry);
        const fs::path scene = content / entry["path"].get<std::string>();
        if (!fs::exists(scene)) write_json(scene, json{{"objects", json::array()}});
      }
    } else if (file == "materials.json" || file == "clips.json" || file == "sounds.json" ||
               file == "meshes.json" || file == "physics_materials.json") {
      // Entries join those of the shipped file.
      json shared = read_json(content / file);
      for (const auto& [key, value] : j.items()) {
        shared[key] = value;
        if (file == "sounds.json" && value.contains("file")) {
          const fs::path wav = content / value["file"].get<std::string>();
          fs::create_directories(wav.parent_path());
          if (!fs::exists(wav)) fs::copy_file(content / "sounds/menu_click.wav", wav);
        }
      }
      write_json(content / file, shared);
    } else if (file == "interface.json") {
      write_json(content / file, j);
    } else {
      ASSERT_FALSE(fs::exists(content / file))
          << at << ": the example would replace the shipped " << file << "; give it a new path";
      write_json(content / file, j);
      if (file.rfind("scenes/", 0) == 0) add_scene(file);
      if (file.rfind("templates/", 0) == 0) wrap(json{{"template", file}});
    }
  } else {
    ADD_FAILURE() << at << ": a JSON example says how it loads: ```json scene, object, "
                  << "component or file=PATH (found \"" << e.kind << "\")";
  }
}

TEST(Docs, EveryJsonExampleOfTheContentGuideLoads) {
  const std::vector<Example> examples = json_examples(read_text(kSource / "docs/content.md"));
  ASSERT_GE(examples.size(), 15u);
  ScratchDir dir;
  const fs::path content = dir.path() / "content";
  fs::copy(kSource / "content", content, fs::copy_options::recursive);
  json build = read_json(content / "build.json");
  for (const Example& e : examples) {
    json j = json::parse(e.text, nullptr, false);
    if (j.is_discarded()) {
      ADD_FAILURE() << "docs/content.md line " << e.line << ": not valid JSON:\n" << e.text;
      continue;
    }
    place(e, j, content, build);
  }
  write_json(content / "build.json", build);
  const Output checked =
      run_program(dir.path(), {"--check-content", "--content", content.string()});
  EXPECT_EQ(checked.status, 0) << "the examples (scenes/doc/doc_line_N.json is the example at "
                                  "line N) do not load:\n"
                               << checked.err;
}

}  // namespace
