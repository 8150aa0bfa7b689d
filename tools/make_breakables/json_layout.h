#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace breakables {

// Writes JSON the way the hand-written content files look: a value that fits the line stays on
// it, a longer object puts a key a line, and a long list of numbers fills lines to the width.
// Keys keep their order, so regenerating gives the same bytes.
std::string layout_json(const nlohmann::ordered_json& value, int width = 100);

}  // namespace breakables
