#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The log is plain lines. Every line is kept in memory so that tests and the script runner's
// `expect log` can read what was written, and echoed to stderr unless echo is switched off.
class Log {
 public:
  static void write(std::string_view line);
  static const std::vector<std::string>& lines();
  static bool contains(std::string_view text);
  static void clear();
  static void set_echo(bool echo);
};

inline void log_line(std::string_view line) {
  Log::write(line);
}

}  // namespace engine
