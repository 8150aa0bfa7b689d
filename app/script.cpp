/*
 * Reads a play script, one command a line, and runs it against a world frame by frame. Parsing
 * refuses badly shaped commands, so the runner can read arguments by index without checking again;
 * the leading store lines go into the saved progress before play. Ahead of each frame the runner
 * continues or ends the wait in progress, then starts commands until one has to wait, one fails or
 * none are left. Starting, waiting and finishing share one wait state and the names of what to let
 * go when it ends. A failure text, once set, ends the run.
 */
#include "app/script.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "app/field_path.h"
#include "app/input_names.h"
#include "engine/core/log.h"
#include "engine/core/numbers.h"
#include "engine/input/button_use.h"
#include "engine/input/key_names.h"
#include "engine/render/camera.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/button.h"

namespace app {
using engine::Object;
using engine::Value;
using engine::World;

namespace {

// Words separated by blanks; a double-quoted word keeps its quotes and may hold blanks.
bool split_words(const std::string& line, std::vector<std::string>& words, std::string& error) {
  words.clear();
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= line.size()) break;
    // A # opens a comment only where a word could begin; inside a word, as in a#b, it is an
    // ordinary character.
    if (line[i] == '#') break;
    std::string w;
    if (line[i] == '"') {
      const size_t close = line.find('"', i + 1);
      if (close == std::string::npos) {
        error = "a quote is not closed";
        return false;
      }
      // The quotes stay on so that later steps can tell quoted text from a bare word. The word
      // ends at the closing quote even when no blank follows, so "a"b gives two words.
      w = line.substr(i, close - i + 1);
      i = close + 1;
    } else {
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) w += line[i++];
    }
    words.push_back(std::move(w));
  }
  return true;
}

// "2.5s", "2.5" or "250ms".
bool parse_duration(const std::string& s, double& out) {
  std::string num = s;
  double scale = 1.0;
  // The ms ending is tried before the plain s, which would otherwise leave "250m". "250ms" becomes
  // 250 times 0.001, that is 0.25 seconds.
  if (num.size() > 2 && num.compare(num.size() - 2, 2, "ms") == 0) {
    num.resize(num.size() - 2);
    scale = 0.001;
  } else if (!num.empty() && num.back() == 's') {
    num.pop_back();
  }
  if (num.empty()) return false;
  auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), out);
  // The number must use up the whole text, so "2.5x" is refused, and so are "inf", "nan" and
  // negative values. `out` may already be overwritten when this returns false.
  if (ec != std::errc() || p != num.data() + num.size() || !std::isfinite(out) || out < 0)
    return false;
  out *= scale;
  return true;
}

bool parse_float(const std::string& s, float& out) {
  return engine::parse_float(s, out);
}

// A name as written: one of two words ("Left Shift") is quoted.
std::string unquote(const std::string& s) {
  // The length test keeps a lone quote character from counting as both the opening and the closing
  // one.
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

// A sign is not a digit, so "-1" is false here, and so is the empty string.
bool all_digits(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

bool is_comparison(const std::string& op) {
  return op == "==" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=";
}

// Checks the shape of a command, so that a typo fails before any play happens.
bool check_shape(const ScriptCommand& c, std::string& why) {
  // Each branch returns true for a good shape or sets `why` and falls through to the final false.
  // Only the form is judged here: whether an object, scene or field exists is known only once the
  // world runs. start() relies on the argument counts and number formats accepted here.
  const auto& a = c.args;
  const auto& v = c.verb;
  double d;
  float f;
  if (v == "wait") {
    if (a.size() == 1 && parse_duration(a[0], d)) return true;
    why = "wait takes a duration, e.g. wait 2.5s";
  } else if (v == "frames") {
    int32_t n = 0;
    if (a.size() == 1 && all_digits(a[0]) && engine::parse_int32(a[0], n)) return true;
    why = a.size() == 1 && all_digits(a[0])
              ? "frames takes a whole number up to 2147483647, not " + a[0]
              : "frames takes a whole number";
  } else if (v == "click" || v == "press" || v == "release") {
    if (a.size() == 1) return true;
    why = v + " takes one object name";
  } else if (v == "hold") {
    if (a.size() == 2 && parse_duration(a[1], d)) return true;
    why = "hold takes an object name and a duration, e.g. hold drink_button 4s";
  } else if (v == "axis") {
    const bool axis = !a.empty() && (a[0] == "Horizontal" || a[0] == "Vertical");
    if (axis && a.size() == 2 && parse_float(a[1], f)) return true;
    if (axis && a.size() == 4 && parse_float(a[1], f) && a[2] == "for" && parse_duration(a[3], d)) {
      return true;
    }
    why =
        "axis takes Horizontal or Vertical, a value and a duration, e.g. axis Vertical 1 for 2s, "
        "or a value held until the next axis line: axis Vertical 1";
  } else if (v == "key") {
    const char* forms =
        "key takes a key name and, to hold it, a duration or down and up: key E, "
        "key E for 0.3s, key E down";
    if (a.empty()) {
      why = forms;
      return false;
    }
    // An empty answer means the key is known. The name is checked before the rest of the line, so
    // a misspelt key is reported as such and not as a wrong form.
    why = unknown_key(unquote(a[0]));
    if (!why.empty()) return false;
    if (a.size() == 1 || (a.size() == 3 && a[1] == "for" && parse_duration(a[2], d))) return true;
    if (a.size() == 2 && (a[1] == "down" || a[1] == "up")) return true;
    why = forms;
  } else if (v == "button") {
    // Named buttons depend on the content, so the runner checks them before play starts.
    if (a.size() == 1 || (a.size() == 2 && a[1] == "down")) return true;
    why = "button takes one name, and down to press it without letting a frame pass";
  } else if (v == "store") {
    int32_t n = 0;
    if (a.size() == 2 && !unquote(a[0]).empty() && engine::parse_int32(a[1], n)) return true;
    why = "store takes a saved key and a whole number that fits 32 bits, e.g. store Lock1 1";
  } else if (v == "walk_to") {
    // The counts allow zero, one or two keyword and value pairs, in either order. A repeated
    // keyword passes, and start() then uses the last one. `within` must be above zero because
    // steer() divides by a distance greater than it; a timeout of zero is allowed.
    if (a.size() == 1 || a.size() == 3 || a.size() == 5) {
      bool ok = true;
      for (size_t i = 1; i + 1 < a.size(); i += 2) {
        if (a[i] == "within") {
          ok = ok && parse_float(a[i + 1], f) && f > 0;
        } else if (a[i] == "timeout") {
          ok = ok && parse_duration(a[i + 1], d);
        } else {
          ok = false;
        }
      }
      if (ok) return true;
    }
    why = "walk_to takes an object name, then optionally within METRES and timeout SECONDS";
  } else if (v == "expect") {
    if (a.size() == 2 && (a[0] == "active" || a[0] == "inactive")) return true;
    if (a.size() == 2 && a[0] == "log") return true;
    if (a.size() == 4 && a[0] == "count" && is_comparison(a[2])) return true;
    if (a.size() == 4 && a[0] == "store" && is_comparison(a[2])) return true;
    if (a.size() == 3 && a[0] == "scene" && is_comparison(a[1])) return true;
    // A path is never one of the words above: "expect store == 1" lacks its key, and read as
    // a path it would send the runner past the line's words.
    const bool word = !a.empty() && (a[0] == "active" || a[0] == "inactive" || a[0] == "log" ||
                                     a[0] == "count" || a[0] == "store");
    if (a.size() == 3 && !word && is_comparison(a[1])) return true;
    why =
        "expect takes PATH OP VALUE, store KEY OP VALUE, active NAME, inactive NAME, log \"TEXT\", "
        "scene OP INDEX or count tag:TAG OP N";
  } else if (v == "call") {
    if (a.size() == 1 || a.size() == 2) return true;
    why = "call takes TYPE.OPERATION and an optional argument";
  } else if (v == "set") {
    if (a.size() == 2) return true;
    why = "set takes TYPE.FIELD and a value";
  } else if (v == "load") {
    int32_t n = 0;
    // All digits means a build index, so a number too big for 32 bits is refused here and not
    // tried as a scene name.
    if (a.size() == 1 && (!all_digits(a[0]) || engine::parse_int32(a[0], n))) return true;
    why = a.size() == 1 ? "load: no build index can be " + a[0]
                        : "load takes a build index or a scene name";
  } else if (v == "screenshot") {
    if (a.size() == 1) return true;
    why = "screenshot takes a file name";
  } else {
    why = "unknown command \"" + v + "\"";
  }
  return false;
}

std::string format_time(double t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "[%.2fs]", t);
  return buf;
}

}  // namespace

// Stops at the first faulty line. `out` then still holds the commands before it, so the caller
// must go by the return value.
bool parse_script(const std::string& text, std::vector<ScriptCommand>& out, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  bool played = false;  // a line other than store came
  out.clear();
  while (std::getline(in, line)) {
    // Blank and comment lines count too, so the number in a message matches the line in the script
    // file.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> words;
    std::string why;
    if (!split_words(line, words, why)) {
      error = "script line " + std::to_string(number) + ": " + why;
      return false;
    }
    if (words.empty()) continue;
    ScriptCommand c;
    c.line = number;
    // The text serves messages and narration only; the arguments come from `words`. Without " #"
    // the search gives npos and substr keeps the whole line.
    const size_t hash = line.find(" #");
    c.text = line.substr(0, hash);
    while (!c.text.empty() && std::isspace(static_cast<unsigned char>(c.text.back())))
      c.text.pop_back();
    while (!c.text.empty() && std::isspace(static_cast<unsigned char>(c.text.front())))
      c.text.erase(0, 1);
    c.verb = words.front();
    c.args.assign(words.begin() + 1, words.end());
    if (!check_shape(c, why)) {
      error = "script line " + std::to_string(number) + ": " + c.text + ": " + why;
      return false;
    }
    if (c.verb == "store" && played) {
      error = "script line " + std::to_string(number) + ": " + c.text +
              ": store lines give the saved progress the script starts from, written before the "
              "first scene loads; they come before every other line";
      return false;
    }
    played = played || c.verb != "store";
    out.push_back(std::move(c));
  }
  return true;
}

// Leans on the order parse_script enforces: store lines come first, so the loop can stop at the
// first other verb.
void apply_saved_progress(const std::vector<ScriptCommand>& commands,
                          engine::KeyValueStore& store) {
  for (const ScriptCommand& c : commands) {
    if (c.verb != "store") break;
    int32_t value = 0;
    engine::parse_int32(c.args[1], value);  // checked when the script was read
    store.set_int(unquote(c.args[0]), value);
  }
}

// Returns false so that callers can write `return fail(...)`. Once the text is set, before_frame
// answers Failed on each later call and finished() stays false.
bool ScriptRunner::fail(const ScriptCommand& c, const std::string& what) {
  failure_ = "script line " + std::to_string(c.line) + ": " + c.text + ": " + what;
  return false;
}

// Runs once, from the first before_frame, so a misspelt button far down the script fails before
// the first command has run. The string views in `known` point into named_buttons_, which must not
// change during the loop.
bool ScriptRunner::check_names() {
  names_checked_ = true;
  std::vector<std::string_view> known(named_buttons_.begin(), named_buttons_.end());
  for (const ScriptCommand& c : commands_) {
    if (c.verb != "button") continue;
    const std::string why = unknown_name("named button", unquote(c.args[0]), known);
    if (!why.empty()) return fail(c, why);
  }
  return true;
}

// Running out of commands is not enough: with "wait 2s" as the last line, next_ is already past
// the end while the wait still goes on.
bool ScriptRunner::finished() const {
  return failure_.empty() && wait_ == Wait::None && next_ >= commands_.size();
}

std::string ScriptRunner::stopped_at(const std::string& why) const {
  const ScriptCommand* at = nullptr;
  // next_ moves on before a command starts, so the one being waited for is current_, not
  // commands_[next_]. That is also how the message tells "not finished" from "not reached".
  if (wait_ != Wait::None) {
    at = current_;
  } else if (next_ < commands_.size()) {
    at = &commands_[next_];
  }
  if (at == nullptr) return "the script stopped: " + why;
  return "script line " + std::to_string(at->line) + ": " + at->text + ": " +
         (at == current_ ? "not finished; " : "not reached; ") + why;
}

// Meant to be called once before each frame. Several commands may start in one call; the loop
// gives the frame up as soon as one of them leaves a wait behind, so Passed comes only when the
// last command's wait is over as well.
ScriptRunner::Status ScriptRunner::before_frame(World& world) {
  if (!failure_.empty()) return Status::Failed;
  if (!names_checked_ && !check_names()) return Status::Failed;
  const double now = world.time().real_time;
  // Finish the wait of the command in progress first.
  switch (wait_) {
    case Wait::None:
      break;
    case Wait::RealTime:
      // The small slack keeps rounding in the summed times from costing one more frame when a wait
      // ends exactly on this one.
      if (now + 1e-9 < wait_until_real_) return Status::Running;
      finish_wait(world);
      break;
    case Wait::Frames:
      if (world.time().frame_count < wait_until_frame_) return Status::Running;
      finish_wait(world);
      break;
    case Wait::WalkTo:
      if (!steer(world)) return Status::Failed;
      // steer() clears the wait itself on arrival, so the state has to be read again after the
      // call: still WalkTo means still on the way.
      if (wait_ == Wait::WalkTo) return Status::Running;
      break;
  }
  while (next_ < commands_.size()) {
    const ScriptCommand& c = commands_[next_++];
    // Points into commands_, which therefore must not be changed while the script runs.
    current_ = &c;
    // The stamp is game time while waits and deadlines are measured in real time, so the gap
    // between two stamps need not equal the wait between them.
    std::string line = format_time(world.time().game_time) + " " + c.text;
    if (echo_) std::printf("%s\n", line.c_str());
    narration_.push_back(std::move(line));
    if (!start(world, c)) return Status::Failed;
    if (wait_ != Wait::None) return Status::Running;
  }
  std::fflush(stdout);
  return Status::Passed;
}

// Ends a timed or frame wait and undoes what its command left pressed. At most one of the three
// names is set, as each is set by a different command that then waits; for a plain wait all three
// are empty.
void ScriptRunner::finish_wait(World& world) {
  if (!release_after_.empty()) {
    // The button is looked up again by name, since the object may have gone while it was held. If
    // it has, there is nothing to release and the script goes on.
    if (Object* o = find_named(world, release_after_, true)) {
      if (auto* b = o->get_component<engine::Button>()) {
        engine::use_button(*b, engine::ButtonUse::Release);
      }
    }
    release_after_.clear();
  }
  if (!axis_after_.empty()) {
    world.input().set_axis(axis_after_, 0.0f);
    axis_after_.clear();
  }
  if (!key_after_.empty()) {
    // The key must go up by the same route it went down in start(): through the keyboard hook when
    // there is one, otherwise straight into the input.
    if (keyboard_) {
      keyboard_(key_after_, false);
    } else {
      world.input().set_key_held(key_after_, false);
    }
    key_after_.clear();
  }
  wait_ = Wait::None;
}

// Carries out one command and returns false only by way of fail(). A command that needs time sets
// wait_ and its limit; one that leaves wait_ at None lets the next line run before the same frame.
bool ScriptRunner::start(World& world, const ScriptCommand& c) {
  const auto& a = c.args;
  const auto& v = c.verb;
  const double now = world.time().real_time;
  double d = 0.0;
  if (v == "wait") {
    parse_duration(a[0], d);
    wait_ = Wait::RealTime;
    wait_until_real_ = now + d;
    return true;
  }
  if (v == "frames") {
    int32_t n = 0;
    engine::parse_int32(a[0], n);  // checked when the script was read
    wait_ = Wait::Frames;
    // Started at frame 10, "frames 3" ends when the count reaches 13. "frames 0" still lets the
    // coming frame run, because before_frame returns on any wait, even one already due.
    wait_until_frame_ = world.time().frame_count + static_cast<uint64_t>(n);
    return true;
  }
  if (v == "click" || v == "press" || v == "release" || v == "hold") {
    const std::string name = unquote(a[0]);
    Object* o = find_named(world, name, true);
    if (!o) return fail(c, "expected a button named \"" + name + "\", found no such object");
    auto* b = o->get_component<engine::Button>();
    if (!b) return fail(c, "expected a button, found object \"" + o->name() + "\" without one");
    if (!o->active_in_scene())
      return fail(c, "expected an active button, found \"" + o->name() + "\" inactive");
    if (!b->enabled()) return fail(c, "expected an enabled button, found its Button disabled");
    // Of these four verbs only release is allowed on a button that is not clickable, so one that
    // stopped being clickable while it was down can still be let go.
    if (!b->clickable && v != "release") {
      return fail(c, "expected a clickable button, found \"" + o->name() + "\" not clickable");
    }
    // Through the input's watcher, so that a recording of a scripted run holds them.
    if (v == "click") {
      engine::use_button(*b, engine::ButtonUse::Click);
    } else if (v == "press") {
      engine::use_button(*b, engine::ButtonUse::Press);
    } else if (v == "release") {
      engine::use_button(*b, engine::ButtonUse::Release);
    } else {
      engine::use_button(*b, engine::ButtonUse::Press);
      parse_duration(a[1], d);
      // The release is left to finish_wait: a hold of 4s begun at real time 10 ends in the first
      // before_frame at about 14 or later.
      release_after_ = name;
      wait_ = Wait::RealTime;
      wait_until_real_ = now + d;
    }
    return true;
  }
  if (v == "axis") {
    float value = 0.0f;
    parse_float(a[1], value);
    world.input().set_axis(a[0], value);
    // Without a duration the stick stays where it is put, and the next line runs at once.
    if (a.size() == 2) return true;
    parse_duration(a[3], d);
    // finish_wait sets this axis back to zero when the time is up.
    axis_after_ = a[0];
    wait_ = Wait::RealTime;
    wait_until_real_ = now + d;
    return true;
  }
  if ((v == "key" || v == "button") && a.size() == 2) {
    // A recording's form: the key goes down or up, or the named button is pressed, on this
    // frame, and the next line runs at once. Straight to the input, in a window too: a
    // recording holds what reached the game, after the window's keyboard and its
    // advertisements had their say.
    const std::string name = unquote(a[0]);
    if (v == "button") {
      world.input().press_button(name);
    } else if (a[1] == "down") {
      world.input().press_key(name);
      world.input().set_key_held(name, true);
    } else {
      world.input().set_key_held(name, false);
    }
    return true;
  }
  if (v == "key" || v == "button") {
    if (v == "key") {
      // Down for the next frame and held until the wait is over, as a finger on a key.
      const std::string key = unquote(a[0]);
      if (keyboard_) {
        keyboard_(key, true);
      } else {
        world.input().press_key(key);
        world.input().set_key_held(key, true);
      }
      // Set for a short tap as well as a timed hold: without a duration, finish_wait lets the key
      // go after the one-frame wait below.
      key_after_ = key;
      if (a.size() == 3) {
        parse_duration(a[2], d);
        wait_ = Wait::RealTime;
        wait_until_real_ = now + d;
        return true;
      }
    } else {
      world.input().press_button(unquote(a[0]));
    }
    // The press belongs to the next frame; let that frame run before the next command.
    wait_ = Wait::Frames;
    wait_until_frame_ = world.time().frame_count + 1;
    return true;
  }
  if (v == "walk_to") {
    walk_target_ = a[0];
    walk_within_ = 1.0f;
    double timeout = 30.0;
    for (size_t i = 1; i + 1 < a.size(); i += 2) {
      if (a[i] == "within") parse_float(a[i + 1], walk_within_);
      if (a[i] == "timeout") parse_duration(a[i + 1], timeout);
    }
    walk_deadline_ = now + timeout;
    wait_ = Wait::WalkTo;
    // Steering begins at once, so a player already near enough finishes without giving up a frame,
    // and a missing target fails on this line. The wait has to be set first, because steer()
    // clears it on arrival.
    return steer(world);
  }
  if (v == "expect") return run_expect(world, c);
  // Written into the store before the first scene loaded (apply_saved_progress).
  if (v == "store") return true;
  if (v == "call") {
    engine::Component* target = nullptr;
    const engine::OperationInfo* op = nullptr;
    std::string error;
    if (!find_operation(world, a[0], target, op, error)) return fail(c, error);
    Value arg;
    // Only the operation itself knows whether it takes an argument, so this is checked here and
    // not when the script is read. Without one, `arg` is passed as an empty Value.
    if (op->arg != engine::ArgKind::None && a.size() < 2)
      return fail(c, "the operation needs an argument");
    if (a.size() == 2 && !literal_to_arg(a[1], op->arg, arg, error)) return fail(c, error);
    op->call(*target, arg);
    return true;
  }
  if (v == "set") {
    std::string error;
    if (!write_path(world, a[0], a[1], error)) return fail(c, error);
    return true;
  }
  if (v == "load") {
    bool ok;
    int32_t index = 0;
    // The same split as in check_shape, so a scene whose name is all digits can be loaded only by
    // its build index.
    if (all_digits(a[0]) && engine::parse_int32(a[0], index)) {
      ok = world.load_scene(index);
    } else {
      ok = world.load_scene(a[0]);
    }
    if (!ok) return fail(c, "expected a scene \"" + a[0] + "\" in the build list, found none");
    // The load happens at the end of the next frame.
    wait_ = Wait::Frames;
    wait_until_frame_ = world.time().frame_count + 1;
    return true;
  }
  if (v == "screenshot") {
    if (screenshot_) {
      // A picture that was asked for and not written is a failed run, not a quiet one.
      std::string error;
      if (!screenshot_(a[0], error)) return fail(c, "expected a screenshot, found " + error);
      engine::log_line("screenshot: " + a[0] + " written");
    } else {
      engine::log_line("screenshot: nothing is drawn in a headless run; " + a[0] + " not written");
    }
    return true;
  }
  // Reached only by a verb that check_shape accepts and no branch above handles: a new command
  // needs a branch in both functions.
  return fail(c, "unknown command");
}

// Judges the state as it is now and never waits for it to come true, so a script has to put its
// own wait before the line. The active, inactive and log forms answer directly; the others only
// fill in `found`, `op` and `want` for the shared comparison at the end.
bool ScriptRunner::run_expect(World& world, const ScriptCommand& c) {
  const auto& a = c.args;
  std::string error;
  if (a[0] == "active" || a[0] == "inactive") {
    Object* o = find_named(world, a[1], true);
    if (!o) return fail(c, "expected an object named \"" + a[1] + "\", found none");
    const bool want = a[0] == "active";
    if (o->active_in_scene() != want) {
      return fail(c, std::string("expected ") + (want ? "active" : "inactive") + ", found " +
                         (o->active_in_scene() ? "active" : "inactive"));
    }
    return true;
  }
  if (a[0] == "log") {
    // Testing the opening quote is enough, as split_words refuses a line whose quote is not
    // closed.
    const std::string text =
        a[1].size() >= 2 && a[1].front() == '"' ? a[1].substr(1, a[1].size() - 2) : a[1];
    if (!engine::Log::contains(text))
      return fail(c, "expected a log line containing \"" + text + "\", found none");
    return true;
  }
  bool ok = false;
  Value found;
  const engine::FieldInfo* field = nullptr;
  std::string op, want;
  if (a[0] == "count") {
    // The prefix is tested only here, so a line without it passes the reading of the script and
    // fails in play. From "tag:Coin" the search below gets "Coin".
    if (a[1].rfind("tag:", 0) != 0) return fail(c, "count takes tag:TAG");
    std::vector<Object*> tagged;
    world.find_all_with_tag(a[1].substr(4), tagged);
    found = Value::of_int(static_cast<int64_t>(tagged.size()));
    op = a[2];
    want = a[3];
  } else if (a[0] == "store") {
    if (!world.store()) return fail(c, "expected a store, found none");
    found = Value::of_int(world.store()->get_int(unquote(a[1])));
    op = a[2];
    want = a[3];
  } else if (a[0] == "scene") {
    found = Value::of_int(world.active_scene_index());
    op = a[1];
    want = a[2];
  } else {
    PathValue pv;
    if (!read_path(world, a[0], pv, error)) return fail(c, error);
    found = pv.value;
    // Stays null for count, store and scene, whose values do not come from a component's field.
    field = pv.field;
    op = a[1];
    want = a[2];
  }
  // Two different failures: a false return means the values could not be compared at all, while
  // `ok` holds the outcome of a comparison that worked.
  if (!compare_values(found, field, op, want, ok, error)) return fail(c, error);
  if (!ok) return fail(c, "expected " + op + " " + want + ", found " + found.describe());
  return true;
}

// Does one frame of walk_to. False means the command failed; true with wait_ at None means
// arrived, and true with wait_ still at WalkTo means the stick is set and the walk goes on.
bool ScriptRunner::steer(World& world) {
  const ScriptCommand& c = *current_;
  Object* player = world.find_with_tag("Player");
  if (!player) {
    wait_ = Wait::None;
    return fail(c, "expected an active object tagged \"Player\", found none");
  }
  const engine::Vec3 from = player->position();
  // Looked up anew on each call, so a target that moves is followed and one that disappears fails
  // the command.
  Object* target = find_named(world, walk_target_, false, &from);
  if (!target) {
    wait_ = Wait::None;
    return fail(c, "expected an active object \"" + walk_target_ + "\", found none");
  }
  engine::Vec3 to_target = target->position() - from;
  // Height is left out: a target 3 m ahead and 5 m up counts as 3 m away.
  to_target.y = 0.0f;
  const float distance = glm::length(to_target);
  // Arrival is tested before the deadline, so getting there on the last frame still passes. As
  // walk_within_ is above zero, a distance of zero also ends here and the division further down
  // stays defined.
  if (distance <= walk_within_) {
    // An axis keeps its value until it is set again, so without this the player would walk on past
    // the target.
    world.input().set_axis("Horizontal", 0.0f);
    world.input().set_axis("Vertical", 0.0f);
    wait_ = Wait::None;
    return true;
  }
  if (world.time().real_time > walk_deadline_) {
    world.input().set_axis("Horizontal", 0.0f);
    world.input().set_axis("Vertical", 0.0f);
    wait_ = Wait::None;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f m", distance);
    // Cuts the six decimals to_string writes: 1.0 gives "1.000000", shown as "1.00".
    return fail(c, "expected to reach within " + std::to_string(walk_within_).substr(0, 4) +
                       " m in time, found the rat still " + buf + " away");
  }
  // The stick is read relative to the live camera's facing, flattened onto the ground.
  engine::Vec3 forward = engine::kForward;
  engine::Vec3 right = engine::kRight;
  if (engine::Camera* cam = engine::live_camera(world)) {
    forward = cam->object().forward();
    forward.y = 0.0f;
    // A camera looking straight down has almost nothing left once its forward is flattened, and
    // normalizing that would divide by about zero. Its up vector then lies along the ground and
    // takes over.
    if (glm::length(forward) < 1e-4f) forward = cam->object().up();
    forward.y = 0.0f;
    forward = glm::normalize(forward);
    // A quarter turn on the ground: forward (0, 0, 1) gives right (1, 0, 0), and forward (1, 0, 0)
    // gives right (0, 0, -1).
    right = engine::Vec3(forward.z, 0.0f, -forward.x);
  }
  const engine::Vec3 dir = to_target / distance;
  float h = glm::dot(dir, right);
  float v = glm::dot(dir, forward);
  // Scales the larger part to 1 so the stick is pushed fully while its direction stays the same:
  // 0.6 and 0.8 become 0.75 and 1. The test below avoids dividing by a value near zero.
  const float m = std::max(std::abs(h), std::abs(v));
  if (m > 1e-6f) {
    h /= m;
    v /= m;
  }
  world.input().set_axis("Horizontal", h);
  world.input().set_axis("Vertical", v);
  return true;
}

}  // namespace app
