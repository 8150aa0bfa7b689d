#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace engine {
class Assets;
class Registry;
}  // namespace engine

namespace engine::content {

// What the up-front check of a content folder found.
struct CheckReport {
  std::vector<std::string> errors;  // one line each, naming the file, the object and the field
  int scenes = 0;                   // scene files checked
  int templates = 0;                // template files checked
};

// A file that only part of the program reads (the window's interface.json), checked with the
// rest: it adds one line per fault to `errors`.
using ExtraCheck = std::function<void(const Assets& assets, std::vector<std::string>& errors)>;

// Checks a content folder as loading it would, all at once and going on past faults, so that
// broken content is found before anything plays instead of when a level opens: the shared
// files, every scene of the build list, every template those scenes place or name in a field
// (and the templates those name, and so on). Each file is built in a scratch world of its own
// with the components of `registry` and thrown away: no component code runs and nothing is
// kept. A fault found through several files is reported once.
CheckReport check_content(Registry& registry, const std::filesystem::path& root,
                          const std::vector<ExtraCheck>& extra = {});

}  // namespace engine::content
