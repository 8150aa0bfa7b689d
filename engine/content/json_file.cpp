#include "engine/content/json_file.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/content/messages.h"
#include "engine/core/assets.h"

namespace engine::content {
namespace {

// The parser's own text, without its exception prefix and its own position wording.
std::string parser_complaint(const std::string& what) {
  std::string text = what;
  if (const size_t close = text.find("] ");
      text.rfind("[json.exception.", 0) == 0 && close != std::string::npos) {
    text = text.substr(close + 2);
  }
  if (text.rfind("parse error", 0) == 0) {
    if (const size_t colon = text.find(": "); colon != std::string::npos) {
      text = text.substr(colon + 2);
    }
  }
  return text;
}

std::string line_and_column(const std::string& text, size_t at) {
  size_t line = 1;
  size_t line_start = 0;
  for (size_t i = 0; i < at && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(at - line_start + 1);
}

}  // namespace

bool parse_content_json(const std::string& text, std::string_view file, nlohmann::json& out,
                        std::string& error) {
  try {
    out = nlohmann::json::parse(text);
    return true;
  } catch (const nlohmann::json::parse_error& e) {
    // `byte` counts the characters read up to and including the one that failed.
    const size_t at = std::min(e.byte > 0 ? e.byte - 1 : 0, text.size());
    error = std::string(file) + ": " + line_and_column(text, at) +
            ": malformed JSON: " + parser_complaint(e.what());
  } catch (const nlohmann::json::exception& e) {
    // A number too large for a double ("number overflow parsing '1e400'") comes without a
    // position; the literal it quotes finds one.
    const std::string what = parser_complaint(e.what());
    const size_t open = what.find('\'');
    const size_t close = what.rfind('\'');
    const size_t at = open != std::string::npos && close > open
                          ? text.find(what.substr(open + 1, close - open - 1))
                          : std::string::npos;
    error = std::string(file) + ": " +
            (at == std::string::npos ? "" : line_and_column(text, at) + ": ") +
            "malformed JSON: " + what;
  }
  return false;
}

bool read_content_json(const Assets& assets, std::string_view relative_path, nlohmann::json& out,
                       std::string& error, bool* missing) {
  namespace fs = std::filesystem;
  if (missing) *missing = false;
  fs::path full;
  std::string why;
  if (!assets.resolve_path(relative_path, full, why)) {
    error = std::string(relative_path) + ": " + why;
    return false;
  }
  std::error_code ec;
  if (!fs::exists(full, ec)) {
    if (missing) *missing = true;
    error = std::string(relative_path) + ": not found in the content folder " +
            in_quotes(assets.root().string());
    return false;
  }
  if (!fs::is_regular_file(full, ec)) {
    error = std::string(relative_path) +
            (fs::is_directory(full, ec) ? ": is a folder, not a file" : ": is not a file");
    return false;
  }
  std::ifstream in(full, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in) {
    error = std::string(relative_path) + ": cannot be read";
    return false;
  }
  return parse_content_json(text.str(), relative_path, out, error);
}

const TemplateAsset* load_content_template(Assets& assets, std::string_view path,
                                           std::string& error, bool& malformed) {
  malformed = false;
  std::string why;
  if (const TemplateAsset* t = assets.load_template(path, &why)) return t;
  // A folder opens like an empty file, which the cache reports as malformed JSON.
  std::filesystem::path full;
  std::error_code ec;
  std::string unused;
  if (assets.resolve_path(path, full, unused) && std::filesystem::is_directory(full, ec)) {
    error = in_quotes(path) + " is a folder, not a file";
    return nullptr;
  }
  // The cache reports a parse failure without a position; read the file again for one.
  nlohmann::json ignored;
  std::string detailed;
  if (why.rfind("malformed JSON", 0) == 0 && !read_content_json(assets, path, ignored, detailed)) {
    malformed = true;
    error = detailed;
    return nullptr;
  }
  error = why;
  return nullptr;
}

}  // namespace engine::content
