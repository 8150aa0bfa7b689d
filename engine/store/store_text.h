#pragma once

// What the store's files and log lines share: paths and keys written so that every log line stays
// one line, and the test for a symbolic link in a file's place.

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace engine::store_text {

namespace fs = std::filesystem;

// Paths and keys are quoted and escaped so that every log entry stays on one line and two keys
// never print alike.
inline std::string printable(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}
inline std::string printable(const fs::path& path) {
  return printable(std::string_view(path.native()));
}
inline std::string printable(const std::string& text) {
  return printable(std::string_view(text));
}

// SQLite's reports (quick_check in particular) can span lines; a log entry must not.
inline std::string one_line(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  return text;
}

// True for a symbolic link itself, whatever it points to (or if it points nowhere).
inline bool is_link_itself(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace engine::store_text
