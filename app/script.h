#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/world.h"

namespace app {

// One line of a play script.
struct ScriptCommand {
  int line = 0;
  std::string text;               // the line as written, for messages
  std::string verb;               // "wait", "click", "expect", ...
  std::vector<std::string> args;  // the words after the verb (quoted words keep their quotes)
};

// Reads a script: one command a line, `#` starts a comment. False with a message naming the
// line on an unknown command or a malformed one.
bool parse_script(const std::string& text, std::vector<ScriptCommand>& out, std::string& error);

// Drives play from a script, as a person would: called before every frame, it runs commands
// until one needs frames to pass.
class ScriptRunner {
 public:
  enum class Status { Running, Passed, Failed };

  explicit ScriptRunner(std::vector<ScriptCommand> commands) : commands_(std::move(commands)) {}
  Status before_frame(engine::World& world);
  const std::string& failure() const { return failure_; }
  size_t commands_done() const { return next_; }
  // Each command as it starts, with the game time ("[12.50s] click close_first_task").
  const std::vector<std::string>& narration() const { return narration_; }
  void set_echo(bool echo) { echo_ = echo; }
  // Writes a picture of the current frame; absent in headless runs, where the command only logs.
  void set_screenshot(std::function<bool(const std::string& file, std::string& error)> shot) {
    screenshot_ = std::move(shot);
  }
  // Where `key` presses go in a run with a window: its keyboard, so that a key reaches what a
  // player's does (an open advertisement first). Without it they go straight to the input.
  void set_keyboard(std::function<void(const std::string& key, bool down)> keyboard) {
    keyboard_ = std::move(keyboard);
  }

 private:
  enum class Wait { None, RealTime, Frames, WalkTo };
  bool start(engine::World& world, const ScriptCommand& c);
  bool fail(const ScriptCommand& c, const std::string& what);
  bool run_expect(engine::World& world, const ScriptCommand& c);
  bool steer(engine::World& world);
  void finish_wait(engine::World& world);

  std::vector<ScriptCommand> commands_;
  size_t next_ = 0;
  Wait wait_ = Wait::None;
  double wait_until_real_ = 0.0;
  uint64_t wait_until_frame_ = 0;
  // What to undo when the current wait ends: a held button, a pushed stick, a held key.
  std::string release_after_;
  std::string axis_after_;
  std::string key_after_;
  // walk_to
  std::string walk_target_;
  float walk_within_ = 1.0f;
  double walk_deadline_ = 0.0;
  const ScriptCommand* current_ = nullptr;
  std::string failure_;
  std::vector<std::string> narration_;
  bool echo_ = true;
  std::function<bool(const std::string&, std::string&)> screenshot_;
  std::function<void(const std::string&, bool)> keyboard_;
};

}  // namespace app
