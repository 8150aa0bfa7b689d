#include "app/recorder.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "app/field_path.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/input/key_names.h"
#include "engine/store/key_value_store.h"

namespace app {
namespace {

// Lines reach the disk this many frames after they were written at the latest (a second at the
// usual step), and a wait of this many frames with nothing in it is written out as it stands
// (ten seconds), so that a run that dies leaves a recording that replays nearly to its end.
constexpr uint64_t kFlushFrames = 60;
constexpr uint64_t kLongestWaitFrames = 600;
// A frames line takes a whole number that fits 32 bits.
constexpr uint64_t kMostFramesOnALine = 2147483647;
constexpr size_t kFileBuffer = 64 * 1024;

// What a bug report about the menu, a level or the demo scene wants to see first; a path the
// scene at the end does not have is left out.
constexpr std::string_view kEndStatePaths[] = {"menu.number",
                                               "menu.loaded_lvl",
                                               "gameplay.number",
                                               "gameplay.timer",
                                               "gameplay.burgers_amount",
                                               "gameplay.apple_amount",
                                               "gameplay.shirts_amount",
                                               "player_interact.enemy",
                                               "player_interact.plate",
                                               "player_interact.health_bar.fill",
                                               "player_interact.drink_bar.fill",
                                               "DemoCounter.presses",
                                               "DemoCounter.ticks"};

bool contains(const std::vector<std::string>& names, std::string_view name) {
  for (const std::string& n : names) {
    if (n == name) return true;
  }
  return false;
}

// A name as a script line holds it: in quotes when it has a blank (a key of two words).
void append_name(std::string& out, std::string_view name) {
  const bool quote = name.find_first_of(" \t#") != std::string_view::npos;
  if (quote) out += '"';
  out += name;
  if (quote) out += '"';
}

// Whether a script line can hold `name` at all: quotes and line ends cannot be written in one.
bool writable(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    if (c == '"' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

// The shortest text that reads back as the same number: a float field's value in its own
// digits, not in those of the double it was widened to.
void append_number(std::string& out, double value) {
  char digits[40];
  const float narrow = static_cast<float>(value);
  const auto written = static_cast<double>(narrow) == value
                           ? std::to_chars(digits, digits + sizeof digits, narrow)
                           : std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, written.ptr);
}

void append_path(std::string& out, const engine::Object& object) {
  if (const engine::Object* parent = object.parent()) {
    append_path(out, *parent);
    out += '/';
  }
  out += object.name();
}

}  // namespace

Recorder::~Recorder() {
  if (!file_) return;
  std::fclose(file_);
  if (!finished_) {
    std::error_code ec;
    std::filesystem::remove(settings_.file, ec);
  }
}

bool Recorder::open(const RecordingSettings& settings, std::string& error) {
  settings_ = settings;
  std::error_code ec;
  if (std::filesystem::is_directory(settings.file, ec)) {
    error = "\"" + settings.file + "\" is a folder, not a file to record into";
    return false;
  }
  file_ = std::fopen(settings.file.c_str(), "w");
  if (!file_) {
    error = "cannot write \"" + settings.file + "\": " + std::strerror(errno);
    return false;
  }
  file_buffer_.resize(kFileBuffer);
  std::setvbuf(file_, file_buffer_.data(), _IOFBF, file_buffer_.size());
  // Room for a busy frame's lines and a long path, so that play seldom grows them.
  uses_.reserve(1024);
  lines_.reserve(4096);
  name_.reserve(256);
  held_before_.reserve(16);
  axes_before_.reserve(4);
  return true;
}

void Recorder::begin(const engine::KeyValueStore& store) {
  std::string text =
      "# A recording of play (ratgame --record): what reached the game, frame by frame. Replay it\n"
      "# headless, in an empty data folder, with the options it was made with:\n"
      "#   ratgame --headless --script ";
  append_name(text, settings_.file);
  text += " --data-dir EMPTY_FOLDER";
  if (!settings_.scene.empty()) {
    text += " --scene ";
    append_name(text, settings_.scene);
  }
  if (settings_.seed) text += " --seed " + std::to_string(*settings_.seed);
  if (settings_.step) {
    text += " --step ";
    char digits[40];
    const auto written = std::to_chars(digits, digits + sizeof digits, *settings_.step);
    text.append(digits, written.ptr);
  }
  if (!settings_.content_dir.empty()) {
    text += " --content ";
    append_name(text, settings_.content_dir);
  }
  text +=
      "\n# The lines after a frames line act, in order, before the step of the frame it comes "
      "to.\n";
  const auto& saved = store.values();
  if (!saved.empty()) text += "# The saved progress the run started from:\n";
  for (const auto& [key, value] : saved) {
    if (!writable(key)) {
      text += "# (a saved key no script line can hold is left out)\n";
      continue;
    }
    text += "store ";
    append_name(text, key);
    text += ' ' + std::to_string(value) + '\n';
  }
  write(text);
}

void Recorder::attach(engine::World& world) {
  world_ = &world;
  world.input().set_watcher(this);
  after_step(world);
}

void Recorder::button_use(engine::Object& object, engine::ButtonUse use) {
  if (use_depth_++ > 0) return;
  use_start_ = uses_.size();
  switch (use) {
    case engine::ButtonUse::Press:
      uses_ += "press ";
      break;
    case engine::ButtonUse::Release:
      uses_ += "release ";
      break;
    case engine::ButtonUse::Click:
      uses_ += "click ";
      break;
  }
  // Named now, before the button acts: its own binding may hide it, and the replay names it at
  // this same point.
  use_unnamed_ = world_ == nullptr || !name_for_script(*world_, object, name_);
  if (use_unnamed_) {
    name_.clear();
    append_path(name_, object);
    uses_ += name_;
    uses_ += "  # no name finds this button alone: the replay may use another";
  } else {
    uses_ += name_;
  }
  uses_ += '\n';
}

void Recorder::button_used(bool took) {
  if (--use_depth_ > 0) return;
  if (!took) {
    uses_.resize(use_start_);
  } else if (use_unnamed_) {
    ++unnamed_;
  }
}

void Recorder::before_step(engine::World& world) {
  const uint64_t frame = world.time().frame_count;
  const engine::Input& input = world.input();
  // The buttons first: the window delivers its taps before it writes keys and the stick.
  lines_.swap(uses_);
  uses_.clear();
  for (const std::string& name : input.buttons_pressed()) {
    lines_ += "button ";
    append_name(lines_, name);
    lines_ += " down\n";
  }
  // Only keys a script can name reach the game's controls; any other goes nowhere.
  const auto& pressed = input.keys_pressed();
  const auto& held = input.keys_held();
  for (const std::string& key : pressed) {
    if (!engine::is_key_name(key)) continue;
    lines_ += "key ";
    append_name(lines_, key);
    lines_ += " down\n";
  }
  for (const std::string& key : held) {
    if (contains(pressed, key) || contains(held_before_, key) || !engine::is_key_name(key))
      continue;
    // No source holds a key without pressing it; should one, the replay presses it too.
    lines_ += "key ";
    append_name(lines_, key);
    lines_ += " down  # held without a press\n";
  }
  // Up: what was held or went down and is not held now (a tap within the frame goes down and up).
  for (const std::string& key : held_before_) {
    if (contains(held, key) || !engine::is_key_name(key)) continue;
    lines_ += "key ";
    append_name(lines_, key);
    lines_ += " up\n";
  }
  for (const std::string& key : pressed) {
    if (contains(held, key) || contains(held_before_, key) || !engine::is_key_name(key)) continue;
    lines_ += "key ";
    append_name(lines_, key);
    lines_ += " up\n";
  }
  for (const engine::Input::Axis& axis : input.axes()) {
    if (axis.name != "Horizontal" && axis.name != "Vertical") continue;
    float before = 0.0f;
    for (const engine::Input::Axis& b : axes_before_) {
      if (b.name == axis.name) before = b.value;
    }
    if (axis.value == before) continue;
    lines_ += "axis ";
    lines_ += axis.name;
    lines_ += ' ';
    append_number(lines_, axis.value);
    lines_ += '\n';
  }
  if (!lines_.empty() || frame - last_frame_ >= kLongestWaitFrames) {
    write_wait(frame, world.time().real_time);
    write(lines_);
    unflushed_ = true;
  }
  if (unflushed_ && frame - flushed_frame_ >= kFlushFrames) flush(frame);
}

void Recorder::after_step(engine::World& world) {
  // Assigned element by element: the short names keep the room they had.
  held_before_ = world.input().keys_held();
  axes_before_ = world.input().axes();
}

void Recorder::write_wait(uint64_t frame, double real_time) {
  uint64_t frames = frame - last_frame_;
  last_frame_ = frame;
  if (frames == 0) return;
  char line[96];
  while (frames > kMostFramesOnALine) {
    std::fputs("frames 2147483647\n", file_);
    frames -= kMostFramesOnALine;
  }
  // The time of the frame the next lines come before, for a reader of the file.
  char* at = line;
  char* const end = line + sizeof line;
  constexpr std::string_view kFrames = "frames ";
  at = std::copy(kFrames.begin(), kFrames.end(), at);
  at = std::to_chars(at, end, frames).ptr;
  constexpr std::string_view kAt = "  # at ";
  at = std::copy(kAt.begin(), kAt.end(), at);
  at = std::to_chars(at, end - 4, real_time, std::chars_format::fixed, 2).ptr;
  *at++ = ' ';
  *at++ = 's';
  *at++ = '\n';
  if (std::fwrite(line, 1, static_cast<size_t>(at - line), file_) !=
          static_cast<size_t>(at - line) &&
      write_error_ == 0) {
    write_error_ = errno ? errno : EIO;
  }
}

void Recorder::write(const std::string& text) {
  if (text.empty()) return;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() && write_error_ == 0) {
    write_error_ = errno ? errno : EIO;
  }
}

void Recorder::flush(uint64_t frame) {
  if (std::fflush(file_) != 0 && write_error_ == 0) write_error_ = errno ? errno : EIO;
  flushed_frame_ = frame;
  unflushed_ = false;
}

void Recorder::write_end_state(engine::World& world) {
  const engine::Time& time = world.time();
  std::string text = "# The end: frame " + std::to_string(time.frame_count) + ", ";
  char digits[40];
  text.append(digits, std::to_chars(digits, digits + sizeof digits, time.game_time,
                                    std::chars_format::fixed, 2)
                          .ptr);
  text += " s of game time, scene " + std::to_string(world.active_scene_index()) + " (" +
          world.active_scene_name() +
          ").\n# What the game held then; take the \"# \" off a line to have the replay check it:\n"
          "# expect scene == " +
          std::to_string(world.active_scene_index()) + "\n";
  if (const engine::Object* rat = find_named(world, "tag:Player", false)) {
    const engine::Vec3 p = rat->position();
    for (int i = 0; i < 3; ++i) {
      text += std::string("# expect tag:Player.position.") + static_cast<char>('x' + i) + " == ";
      append_number(text, p[i]);
      text += '\n';
    }
  }
  for (const std::string_view path : kEndStatePaths) {
    PathValue found;
    std::string error;
    if (!read_path(world, path, found, error) || !found.value.is_number()) continue;
    text += "# expect ";
    text += path;
    text += " == ";
    if (found.value.kind == engine::Value::Kind::Bool) {
      text += found.value.b ? "true" : "false";
    } else if (found.value.kind == engine::Value::Kind::Int) {
      text += std::to_string(found.value.i);
    } else {
      append_number(text, found.value.f);
    }
    text += '\n';
  }
  if (const engine::KeyValueStore* store = world.store()) {
    for (const auto& [key, value] : store->values()) {
      if (!writable(key)) continue;
      text += "# expect store ";
      append_name(text, key);
      text += " == " + std::to_string(value) + '\n';
    }
  }
  write(text);
}

bool Recorder::finish(engine::World& world, std::string& error) {
  world.input().set_watcher(nullptr);
  world_ = nullptr;
  const uint64_t frame = world.time().frame_count;
  // Uses after the last step (the script's last clicks) still changed what the game holds.
  write_wait(frame, world.time().real_time);
  write(uses_);
  uses_.clear();
  write_end_state(world);
  finished_ = true;
  if (std::fflush(file_) != 0 && write_error_ == 0) write_error_ = errno ? errno : EIO;
  if (std::fclose(file_) != 0 && write_error_ == 0) write_error_ = errno ? errno : EIO;
  file_ = nullptr;
  if (write_error_ != 0) {
    error = "\"" + settings_.file + "\" could not be written: " + std::strerror(write_error_);
    return false;
  }
  return true;
}

}  // namespace app
