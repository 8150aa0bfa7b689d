#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

// How the content loader words what it found wrong. Every message is one line that a person
// writing a level by hand can act on.
namespace engine::content {

// `text` in double quotes, as names and paths appear in messages.
std::string in_quotes(std::string_view text);

// A JSON value as a message shows what was found: "two", 2.5, [1, 2], an object.
std::string describe_json(const nlohmann::json& j);

// " (did you mean "position"?)" when one candidate is a likely typo of `wrong`, else empty.
std::string did_you_mean(std::string_view wrong, const std::vector<std::string_view>& candidates);

// Keys starting with "//" are notes for the person who reads the file; the loader skips them.
inline bool is_comment_key(std::string_view key) {
  return key.substr(0, 2) == "//";
}

}  // namespace engine::content
