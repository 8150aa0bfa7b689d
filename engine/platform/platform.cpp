#include "engine/platform/platform.h"

#include <unistd.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>

#include "engine/core/log.h"

extern char** environ;

namespace engine {

bool Platform::is_openable_url(std::string_view url) {
  auto starts_with_ci = [&](std::string_view prefix) {
    if (url.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    }
    return true;
  };
  size_t rest;
  if (starts_with_ci("https://")) {
    rest = 8;
  } else if (starts_with_ci("http://")) {
    rest = 7;
  } else {
    return false;
  }
  if (url.size() == rest) return false;  // no host
  // Control characters and spaces have no place in an address and could confuse the opener.
  for (char ch : url) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7f) return false;
  }
  return true;
}

bool Platform::open_url(std::string_view url) {
  if (!is_openable_url(url)) {
    log_line("open url: refused \"" + std::string(url) +
             "\": only http and https addresses are opened");
    return false;
  }
  opened_urls_.emplace_back(url);
  log_line("open url: " + std::string(url));
  if (!launch_allowed_) return true;
  std::string arg(url);
  char opener[] = "xdg-open";
  char* argv[] = {opener, arg.data(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
    log_line("open url: could not start xdg-open");
    return false;
  }
  // The opener returns quickly; reaping it here keeps no zombie around.
  int status = 0;
  waitpid(pid, &status, 0);
  return true;
}

int physical_memory_mb() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  return static_cast<int>(static_cast<long long>(pages) * page_size / (1024 * 1024));
}

}  // namespace engine
