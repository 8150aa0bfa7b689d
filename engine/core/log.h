#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The log is plain lines, echoed to stderr unless echo is switched off. The latest lines are
// also kept in memory, so that tests and the script runner's `expect log` can read what was
// written; a long run keeps the last kMaxLines of them (each cut to kMaxLineBytes), not all, so
// that a fault repeating for hours costs a bounded amount of memory.
class Log {
 public:
  static constexpr size_t kMaxLines = 20000;
  static constexpr size_t kMaxLineBytes = 2000;

  static void write(std::string_view line);
  static const std::vector<std::string>& lines();
  static bool contains(std::string_view text);
  static void clear();
  static void set_echo(bool echo);
  // Lines written since the last clear(), kept or not.
  static size_t written();
};

inline void log_line(std::string_view line) {
  Log::write(line);
}

}  // namespace engine
