// make_breakables: writes the pre-fractured barrel, cube and egg templates and their meshes
// into a content folder (by default the one next to the sources). Run it after changing the
// shapes or settings in families.cpp, then commit what it wrote.

#include <cstdio>
#include <string>

#include "tools/make_breakables/breakable_content.h"

int main(int argc, char** argv) {
  std::string content = MAKE_BREAKABLES_CONTENT_DIR;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--content" && i + 1 < argc) {
      content = argv[++i];
    } else if (arg == "--help" || arg == "-h") {
      std::printf("usage: make_breakables [--content DIR]\n");
      return 0;
    } else {
      std::fprintf(stderr,
                   "make_breakables: unknown option \"%s\" (usage: make_breakables "
                   "[--content DIR])\n",
                   arg.c_str());
      return 2;
    }
  }
  const breakables::GeneratedContent generated = breakables::generate_breakables();
  std::string error;
  if (!breakables::write_breakables(generated, content, error)) {
    std::fprintf(stderr, "make_breakables: %s\n", error.c_str());
    return 1;
  }
  std::printf("make_breakables: wrote %zu templates under %s/%s and %zu meshes into %s/%s\n",
              generated.files.size(), content.c_str(), breakables::kTemplateFolder,
              generated.meshes.size(), content.c_str(), breakables::kMeshFile);
  return 0;
}
