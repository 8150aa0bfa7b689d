#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace engine {
class Assets;
struct TemplateAsset;
}  // namespace engine

namespace engine::content {

// Parses the text of one content file. Malformed JSON gives
// "<file>: line L, column C: malformed JSON: <what the parser expected>".
bool parse_content_json(const std::string& text, std::string_view file, nlohmann::json& out,
                        std::string& error);

// Reads and parses a file of the content folder. When `missing` is given, an absent file sets
// it and returns false with `error` still naming the file, so that optional files can be told
// apart from broken ones.
bool read_content_json(const Assets& assets, std::string_view relative_path, nlohmann::json& out,
                       std::string& error, bool* missing = nullptr);

// A template through the asset cache, with the same error wording as other content files: a
// malformed template file is reported with its line and column.
const TemplateAsset* load_content_template(Assets& assets, std::string_view path,
                                           std::string& error, bool& malformed);

}  // namespace engine::content
