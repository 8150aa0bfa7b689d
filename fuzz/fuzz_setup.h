#pragma once

// What the fuzz targets share: a scratch folder of their own, a quiet log, the program's
// component types.

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "app/demo_components.h"
#include "destruction/register_destruction_components.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/register_engine_components.h"
#include "game/register_game_components.h"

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

// Every component type the program registers, so that fuzzed content and scripts can name any.
inline engine::Registry& registry_of_the_program() {
  engine::Registry& registry = engine::Registry::global();
  engine::register_engine_components(registry);
  game::register_game_components(registry);
  destruction::register_destruction_components(registry);
  app::register_demo_components(registry);
  return registry;
}

}  // namespace fuzz
