#include "engine/core/log.h"

#include <cstdio>

namespace engine {
namespace {
struct LogState {
  std::vector<std::string> lines;
  bool echo = true;
};
LogState& state() {
  static LogState s;
  return s;
}
}  // namespace

void Log::write(std::string_view line) {
  auto& s = state();
  s.lines.emplace_back(line);
  if (s.echo) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  }
}

const std::vector<std::string>& Log::lines() {
  return state().lines;
}

bool Log::contains(std::string_view text) {
  for (const auto& l : state().lines) {
    if (l.find(text) != std::string::npos) return true;
  }
  return false;
}

void Log::clear() {
  state().lines.clear();
}
void Log::set_echo(bool echo) {
  state().echo = echo;
}

}  // namespace engine
