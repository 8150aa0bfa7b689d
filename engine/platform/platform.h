#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Device facts and settings the game may read or change.
struct Graphics {
  int quality_level = 2;
  bool shadows = true;
  int device_memory_mb = 4096;
  int screen_width = 1280;
  int screen_height = 720;
};

// The machine's memory in MB (0 when it cannot be read). The program hands it to the game when a
// player runs it in a window; headless and scripted runs keep the fixed default, so that they
// play the same on every machine.
int physical_memory_mb();

// Starts a program by its argument vector (argv[0] looked up on PATH), without a shell and
// without waiting for it. False with a one-line reason when it cannot be started.
using StartProcess = std::function<bool(const std::vector<std::string>& argv, std::string& error)>;

// The application around the game: quitting and opening web addresses.
class Platform {
 public:
  ~Platform();

  void quit() { quit_requested_ = true; }
  bool quit_requested() const { return quit_requested_; }
  // The quit was taken back: a run of random input starts the game again instead.
  void cancel_quit() { quit_requested_ = false; }

  // Opens an http or https address in the user's browser. Anything else is refused with a log
  // line. The browser is started through an argument vector, never a shell, and only when
  // launching is allowed: the program allows it when a window shows the game; headless runs
  // record the request instead.
  bool open_url(std::string_view url);
  void set_launch_allowed(bool allowed) { launch_allowed_ = allowed; }
  bool launch_allowed() const { return launch_allowed_; }
  const std::vector<std::string>& opened_urls() const { return opened_urls_; }

  // Whether `url` is an address we are willing to hand to a browser.
  static bool is_openable_url(std::string_view url);

  // What starts the opener, for every platform of the process: by default a new process that
  // is never waited for on the frame thread. Tests put a recorder here so that no browser
  // opens. Returns the one it replaces.
  static StartProcess replace_process_starter(StartProcess start);

  Graphics graphics;

 private:
  bool quit_requested_ = false;
  bool launch_allowed_ = false;
  std::vector<std::string> opened_urls_;
};

}  // namespace engine
