/*
 * Picks a folder for saved progress from the environment and tests with real file operations
 * whether a store can live there. The check returns at the first problem, so each later step
 * relies on what the earlier ones ruled out. It keeps no state between calls, and its answer holds
 * only for the moment it ran.
 */
#include "engine/store/data_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "engine/core/log.h"
#include "engine/store/store_text.h"

namespace engine {

namespace fs = std::filesystem;
using store_text::is_link_itself;
using store_text::printable;

std::filesystem::path default_data_dir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
    fs::path dir(xdg);
    if (dir.is_absolute()) return dir / "ratgame";
  }
  std::string home;
  if (const char* env = std::getenv("HOME"); env != nullptr && *env != '\0') {
    home = env;
  } else {
    // getpwuid_r puts the text that entry points to in this buffer, so pw_dir is copied into home
    // before the buffer goes away.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr) {
      home = found->pw_dir;
    }
  }
  if (home.empty()) {
    log_line("store: neither XDG_DATA_HOME nor HOME is set; keeping data under the current folder");
    home = ".";
  }
  return fs::path(home) / ".local" / "share" / "ratgame";
}

std::filesystem::path store_file_in(const std::filesystem::path& data_dir) {
  return data_dir / "progress.sqlite";
}

std::string data_folder_problem(const std::filesystem::path& data_dir) {
  const std::string folder = "data folder " + printable(data_dir);
  std::error_code ec;
  const fs::file_status status = fs::status(data_dir, ec);
  if (fs::exists(status) && !fs::is_directory(status)) return folder + " is a file, not a folder";
  fs::create_directories(data_dir, ec);
  if (ec) return folder + " cannot be made: " + ec.message();

  const fs::path file = store_file_in(data_dir);
  // The empty suffix tests the store file itself; += adds no separator, giving names such as
  // progress.sqlite-wal.
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    fs::path own = file;
    own += suffix;
    if (!is_link_itself(own)) continue;
    std::error_code link_ec;
    const fs::path target = fs::read_symlink(own, link_ec);
    return folder + " holds " + printable(own.filename()) + " as a symbolic link" +
           (link_ec ? std::string() : " to " + printable(target)) +
           "; saved progress is not followed out of its folder";
  }
  if (fs::exists(fs::symlink_status(file, ec)) &&
      fs::is_regular_file(fs::symlink_status(file, ec))) {
    // With neither O_CREAT nor O_TRUNC, this tests write access and leaves the contents alone.
    // O_NOFOLLOW still fails on a link put there after the loop above.
    const int fd = ::open(file.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
      return folder + ": " + printable(file.filename()) +
             " cannot be written: " + std::strerror(errno);
    ::close(fd);
  }

  // SQLite writes a journal next to the file before it touches it, so the folder itself must
  // take a new file, with room for a page of it.
  const fs::path probe = data_dir / (".write-check-" + std::to_string(::getpid()));
  // O_EXCL fails on a name already there, so the write and unlink below touch a file this call
  // made.
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return folder + " does not take new files: " + std::strerror(errno);
  std::string problem;
  const std::vector<char> page(4096, '\0');
  const ssize_t written = ::write(fd, page.data(), page.size());
  // A partial write, say 1000 of 4096 bytes, sets no errno, so strerror is used only for a
  // negative result.
  if (written != static_cast<ssize_t>(page.size())) {
    problem = folder + " has no room for saved progress: " +
              (written < 0 ? std::strerror(errno) : "a short write");
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return problem;
}

}  // namespace engine
