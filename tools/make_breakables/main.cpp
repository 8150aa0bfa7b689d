// make_breakables: writes pre-fractured props into a content folder (by default the one next to
// the sources). Without a mesh it writes the barrel, the cube and the egg: run it after changing
// their shapes or settings in families.cpp, then commit what it wrote. With --mesh it cuts a mesh
// file into a prop of its own (see --help).

#include <cstdio>
#include <string>
#include <vector>

#include "tools/make_breakables/breakable_content.h"
#include "tools/make_breakables/command_line.h"
#include "tools/make_breakables/families.h"
#include "tools/make_breakables/mesh_prop.h"

namespace {

int refuse(const std::string& why, int status) {
  std::fprintf(stderr, "make_breakables: %s\n", why.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace breakables;
  Options options;
  std::string error;
  if (!parse_options(std::vector<std::string>(argv + 1, argv + argc), MAKE_BREAKABLES_CONTENT_DIR,
                     options, error)) {
    return refuse(error, 2);
  }
  if (options.help) {
    std::fputs(usage_text().c_str(), stdout);
    return 0;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(options.content, ec)) {
    return refuse("--content " + options.content.string() + ": no such folder", 2);
  }

  std::vector<Family> families;
  if (options.mesh) {
    Family f;
    if (!mesh_family(options, f, error)) return refuse(error, 1);
    families.push_back(std::move(f));
  } else {
    families = make_families();
  }
  const GeneratedContent generated = generate_content(families);
  if (!write_breakables(generated, options.content, error)) return refuse(error, 1);

  for (const Family& f : families) {
    int counts[4] = {0, 0, 0, 0};
    count_levels(f.whole, counts);
    std::string levels = std::to_string(counts[0]);
    for (int level = 1; level <= f.deepest_level; ++level)
      levels += " + " + std::to_string(counts[level]);
    std::printf("make_breakables: %s/%s/%s.json: %s pieces, %.6g kg\n", options.content.c_str(),
                kTemplateFolder, f.folder.c_str(), levels.c_str(), f.whole.mass);
  }
  std::printf("make_breakables: wrote %zu templates and %zu meshes into %s\n",
              generated.files.size(), generated.meshes.size(), options.content.c_str());
  return 0;
}
