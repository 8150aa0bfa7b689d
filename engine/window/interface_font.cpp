/*
 * Looks for each listed font file in order and loads the first one found into the ImGui atlas,
 * returning null when none exists.
 */
#include "engine/window/interface_font.h"

#include <imgui.h>

#include <filesystem>
#include <system_error>

namespace engine::window {
namespace {

constexpr const char* kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"};

}  // namespace

ImFont* add_interface_font(ImFontAtlas& atlas) {
  for (const char* file : kFontFiles) {
    // With an error code, a failed lookup counts as absent instead of throwing.
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) continue;
    if (atlas.Fonts.empty()) atlas.AddFontDefault();
    return atlas.AddFontFromFileTTF(file, kInterfaceFontLoadSize);
  }
  return nullptr;
}

}  // namespace engine::window
