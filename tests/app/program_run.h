#pragma once

// The real program run as a player's shell runs it (fork and exec of the built binary), its
// output caught in files, and a fresh folder for each test to do it in.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace app::test {

inline std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Output {
  int status = -1;
  std::string out;
  std::string err;
};

// Starts the program with `args` and returns at once with its process id; what it writes goes
// through files in `dir`. `in_child` runs in the child just before the program starts (to drop
// privileges, or to limit the size of the files it may write).
inline pid_t start_program(const std::filesystem::path& dir, std::vector<std::string> args,
                           const std::function<void()>& in_child = {}) {
  const std::filesystem::path out_file = dir / "stdout.txt";
  const std::filesystem::path err_file = dir / "stderr.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    dup2(open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    if (in_child) in_child();
    std::string bin = RATGAME_BINARY;
    std::vector<char*> argv = {bin.data()};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(bin.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

// Waits for a program start_program started. `status` is -1 when a signal ended it.
inline Output finish_program(const std::filesystem::path& dir, pid_t pid) {
  int st = 0;
  waitpid(pid, &st, 0);
  return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, read_text(dir / "stdout.txt"),
          read_text(dir / "stderr.txt")};
}

// Runs the program with `args` to its end.
inline Output run_program(const std::filesystem::path& dir, std::vector<std::string> args,
                          const std::function<void()>& in_child = {}) {
  return finish_program(dir, start_program(dir, std::move(args), in_child));
}

// A fresh folder under the system's temporary folder, removed with its holder.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ratgame_app_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a temporary folder";
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A test of the program with a fresh folder of its own (`dir_`) and a quiet log.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::set_echo(false);
    engine::Log::clear();
  }
  void TearDown() override { engine::Log::set_echo(true); }

  ScratchDir scratch_;
  const std::filesystem::path& dir_ = scratch_.path();
};

}  // namespace app::test
