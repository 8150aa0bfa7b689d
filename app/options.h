#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
  bool headless = false;
  std::string scene;              // build index or name; empty: build index 0 (or the first)
  std::optional<int64_t> frames;  // stop after this many frames
  double step = 1.0 / 60.0;       // fixed real step of a headless run, seconds
  // A window steps by the real time between frames, unless a step is given or a script plays
  // (scripted runs take the same steps with and without a window).
  bool step_given = false;
  std::string data_dir;     // empty: the user's data folder
  std::string content_dir;  // empty: the content folder next to the sources
  std::string script;
  std::string screenshot;
  std::string record;       // --record FILE: what the player did, as a play script (app/recorder.h)
  int window_width = 1280;  // --size WIDTHxHEIGHT: the window's size when it opens
  int window_height = 720;
  std::optional<uint64_t> seed;
  bool random_input = false;  // a player who presses anything at random (app/random_input.h)
  bool frame_stats = false;   // one line of frame times at exit
  bool help = false;
  bool describe = false;       // print the component reference and stop
  bool check_content = false;  // check the content folder and stop
};

// Parses the command line. False with a one-line message in `error` on a bad option.
bool parse_options(const std::vector<std::string>& args, Options& out, std::string& error);
const char* usage();

}  // namespace app
