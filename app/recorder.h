#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/input.h"

namespace engine {
class KeyValueStore;
class World;
}  // namespace engine

namespace app {

// How the recorded run was started, for the replay's command line at the top of the file: the
// options that change what the game does.
struct RecordingSettings {
  std::string file;   // as given to --record
  std::string scene;  // --scene as given; empty: the default
  std::optional<uint64_t> seed;
  std::optional<double> step;  // --step when given
  std::string content_dir;     // --content when given
};

// A recording of the play (--record FILE): what reached the game from the player, frame by
// frame, written as a play script that a headless run replays to the same state.
//
// Before each step of the world the recorder reads what the sources (the window, a script) left
// in the input: the buttons they pressed, released and clicked, told by the input's watcher as
// they happened, then this frame's keys and named buttons and the stick's axes where they
// changed. Those become lines in that order (click NAME, key E down, button Fire1 down,
// axis Vertical 1), and "frames N" lines between frames that had any. The file starts with the
// saved progress the run started from (store lines) and ends with the state the game was left
// in, as commented expect lines a bug report can turn into checks.
//
// A frame's lines are gathered in buffers that keep their room, and the file is written through
// a buffer of its own, made when it opens: recording allocates nothing in a frame once the
// buffers have grown to what play needs. Lines reach the disk at least every second of frames
// in which something happened and every ten seconds of frames otherwise, so a run that dies
// leaves a recording that replays up to shortly before.
class Recorder final : public engine::InputWatcher {
 public:
  Recorder() = default;
  // A recording that was never finished (the run stopped before it played) is removed: it
  // would replay as nothing.
  ~Recorder() override;
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Opens `settings.file` for writing, emptying it. False with a one-line reason.
  bool open(const RecordingSettings& settings, std::string& error);
  // Before the first scene loads: how to replay the file, and the saved progress it starts from.
  void begin(const engine::KeyValueStore& store);
  // Play starts in `world`: from now on the buttons used in it are told to the recorder.
  void attach(engine::World& world);
  // Before each step of the world: the frame's input, as lines.
  void before_step(engine::World& world);
  // After it: what the input holds, against which the next frame's changes are told.
  void after_step(engine::World& world);
  // The run has ended: the uses of buttons after the last step, the last wait and the state the
  // game ended in are written, and the file is closed. False with a one-line reason when the
  // file could not be written.
  bool finish(engine::World& world, std::string& error);

  // Uses of buttons that no name finds on its own (two objects on one path): their lines may
  // use another in the replay.
  int unnamed_buttons() const { return unnamed_; }

  void button_use(engine::Object& object, engine::ButtonUse use) override;
  void button_used(bool took) override;

 private:
  void write_wait(uint64_t frame, double real_time);
  void write(const std::string& text);
  void flush(uint64_t frame);
  void write_end_state(engine::World& world);

  RecordingSettings settings_;
  std::FILE* file_ = nullptr;
  std::vector<char> file_buffer_;
  bool finished_ = false;
  int write_error_ = 0;  // errno of the first failed write, 0 while writes work

  engine::World* world_ = nullptr;
  // This frame's lines: the uses of buttons as they come, then the rest before the step.
  std::string uses_;
  std::string lines_;
  std::string name_;  // the name of the button in use
  size_t use_start_ = 0;
  int use_depth_ = 0;  // a use inside a use (a binding's) is the outer one's doing
  bool use_unnamed_ = false;
  int unnamed_ = 0;
  // The input as the last step left it.
  std::vector<std::string> held_before_;
  std::vector<engine::Input::Axis> axes_before_;

  uint64_t last_frame_ = 0;     // the frame the last lines (or wait) brought the file to
  uint64_t flushed_frame_ = 0;  // the frame of the last flush
  bool unflushed_ = false;
};

}  // namespace app
