#pragma once

// What the fuzz targets share: a scratch folder of their own, and a quiet log.

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/core/log.h"

namespace fuzz {

// A fresh folder under the system's temporary folder for this process, made on first use.
inline const std::filesystem::path& scratch() {
  static const std::filesystem::path dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "ratgame_fuzz_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) abort();
    return std::filesystem::path(pattern);
  }();
  return dir;
}

// Thousands of runs a second must not print thousands of lines.
inline void quiet_log() {
  engine::Log::set_echo(false);
  engine::Log::clear();
}

}  // namespace fuzz
