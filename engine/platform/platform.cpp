#include "engine/platform/platform.h"

#include <unistd.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstring>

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

namespace {

// Openers started and not yet seen to end. An opener may run as long as the browser it starts,
// so the frame thread never waits for one: each new start and the platform's end collect those
// that have ended.
std::vector<pid_t>& running_openers() {
  static std::vector<pid_t> pids;
  return pids;
}

void collect_ended_openers() {
  auto& pids = running_openers();
  for (size_t i = 0; i < pids.size();) {
    int status = 0;
    if (waitpid(pids[i], &status, WNOHANG) != 0) {
      pids[i] = pids.back();
      pids.pop_back();
    } else {
      ++i;
    }
  }
}

bool spawn_process(const std::vector<std::string>& args, std::string& error) {
  collect_ended_openers();
  std::vector<std::string> copies = args;
  std::vector<char*> argv;
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    error = "could not start " + args[0] + ": " + std::strerror(rc);
    return false;
  }
  running_openers().push_back(pid);
  return true;
}

StartProcess& process_starter() {
  static StartProcess start = spawn_process;
  return start;
}

}  // namespace

Platform::~Platform() {
  collect_ended_openers();
}

StartProcess Platform::replace_process_starter(StartProcess start) {
  StartProcess old = std::move(process_starter());
  process_starter() = start ? std::move(start) : StartProcess(spawn_process);
  return old;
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
  std::string error;
  if (!process_starter()({"xdg-open", std::string(url)}, error)) {
    log_line("open url: " + error);
    return false;
  }
  return true;
}

int physical_memory_mb() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  return static_cast<int>(static_cast<long long>(pages) * page_size / (1024 * 1024));
}

}  // namespace engine
