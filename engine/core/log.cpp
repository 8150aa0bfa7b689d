#include "engine/core/log.h"

#include <cstdio>

namespace engine {
namespace {
struct LogState {
  std::vector<std::string> lines;
  size_t written = 0;
  bool echo = true;
};
LogState& state() {
  static LogState s;
  return s;
}
}  // namespace

void Log::write(std::string_view line) {
  auto& s = state();
  // The oldest quarter goes at once, so that dropping costs a copy per many lines, not per line.
  if (s.lines.size() >= kMaxLines) {
    s.lines.erase(s.lines.begin(), s.lines.begin() + kMaxLines / 4);
  }
  s.lines.emplace_back(line.substr(0, kMaxLineBytes));
  ++s.written;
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
  state().written = 0;
}
void Log::set_echo(bool echo) {
  state().echo = echo;
}
size_t Log::written() {
  return state().written;
}

}  // namespace engine
