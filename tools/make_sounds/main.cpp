// Writes the game's sound clips into the content folder (or the folder given), one WAV file
// each, and prints the sounds.json entry that goes with each.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/make_sounds/sound_set.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const fs::path content = argc > 1 ? fs::path(argv[1]) : fs::path(MAKE_SOUNDS_CONTENT_DIR);
  std::error_code ec;
  fs::create_directories(content / "sounds", ec);
  if (ec) {
    std::fprintf(stderr, "make_sounds: cannot make %s: %s\n", (content / "sounds").c_str(),
                 ec.message().c_str());
    return 1;
  }
  for (const make_sounds::GeneratedSound& s : make_sounds::make_sound_set()) {
    const fs::path path = content / s.file;
    const std::vector<uint8_t> bytes = make_sounds::encode_wav(s.samples, make_sounds::kRate);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "make_sounds: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("\"%s\": {\"file\": \"%s\", \"length\": %.4g},\n", s.name.c_str(), s.file.c_str(),
                s.seconds());
  }
  return 0;
}
