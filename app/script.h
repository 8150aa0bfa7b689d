#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/world.h"

namespace engine {
class KeyValueStore;
}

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

// Writes a script's store lines (the saved progress it starts from) into `store`; the program
// does this before the first scene loads, so that the scene reads them as it would the player's.
void apply_saved_progress(const std::vector<ScriptCommand>& commands, engine::KeyValueStore& store);

// Drives play from a script, as a person would: called before every frame, it runs commands
// until one needs frames to pass.
class ScriptRunner {
 public:
  enum class Status { Running, Passed, Failed };

  explicit ScriptRunner(std::vector<ScriptCommand> commands) : commands_(std::move(commands)) {}
  // The named buttons `button` may press ("Fire1", "Fire2" unless told otherwise). The first
  // frame checks every `button` line against them, so that a misspelt name fails before play.
  void set_named_buttons(std::vector<std::string> names) { named_buttons_ = std::move(names); }
  Status before_frame(engine::World& world);
  const std::string& failure() const { return failure_; }
  // Every line has run and the last one has finished.
  bool finished() const;
  // For a run that ends before the script does: one line naming the line in progress (or the
  // next one), with `why` the run ended.
  std::string stopped_at(const std::string& why) const;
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
  bool check_names();
  bool run_expect(engine::World& world, const ScriptCommand& c);
  bool steer(engine::World& world);
  void finish_wait(engine::World& world);

  std::vector<ScriptCommand> commands_;
  std::vector<std::string> named_buttons_ = {"Fire1", "Fire2"};
  bool names_checked_ = false;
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
