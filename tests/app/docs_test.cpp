// The authors' documents against the program: docs/components.md is what `ratgame --describe`
// prints, and every JSON example of docs/content.md loads. The examples are put into a copy of
// the shipped content (scenes as scenes, templates as templates, shared entries into the shared
// files) and the real program's content check loads them all.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kSource = RATGAME_SOURCE_DIR;

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Output {
  int status = -1;
  std::string out;
  std::string err;
};

Output run_program(const fs::path& dir, std::vector<std::string> args) {
  const fs::path out_file = dir / "stdout.txt";
  const fs::path err_file = dir / "stderr.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    dup2(open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    std::string bin = RATGAME_BINARY;
    std::vector<char*> argv = {bin.data()};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(bin.c_str(), argv.data());
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, read_text(out_file), read_text(err_file)};
}

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "ratgame_docs_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a temporary folder";
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(Docs, TheComponentReferenceIsWhatTheProgramPrints) {
  TempFolder dir;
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

// A silent mono 16-bit WAV of a tenth of a second, for sound files an example names.
std::string silent_wav() {
  const uint32_t rate = 8000;
  const uint32_t bytes = rate / 10 * 2;
  std::string out = "RIFF";
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    out.push_back(static_cast<char>(v));
    out.push_back(static_cast<char>(v >> 8));
  };
  u32(36 + bytes);
  out += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  out += "data";
  u32(bytes);
  out.append(bytes, '\0');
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
               file == "meshes.json") {
      // Entries join those of the shipped file.
      json shared = read_json(content / file);
      for (const auto& [key, value] : j.items()) {
        shared[key] = value;
        if (file == "sounds.json" && value.contains("file")) {
          const fs::path wav = content / value["file"].get<std::string>();
          fs::create_directories(wav.parent_path());
          if (!fs::exists(wav)) std::ofstream(wav, std::ios::binary) << silent_wav();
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
  TempFolder dir;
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
