#include "app/run.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "app/demo_components.h"
#include "app/frame_stats.h"
#include "app/input_names.h"
#include "app/options.h"
#include "app/random_input.h"
#include "app/recorder.h"
#include "app/script.h"
#include "app/stop_signals.h"
#include "destruction/register_destruction_components.h"
#include "engine/content/content_check.h"
#include "engine/content/loader.h"
#include "engine/core/log.h"
#include "engine/core/numbers.h"
#include "engine/core/type_reference.h"
#include "engine/core/world.h"
#include "engine/platform/platform.h"
#include "engine/register_engine_components.h"
#include "engine/store/key_value_store.h"
#include "game/register_game_components.h"

#ifndef RATGAME_CONTENT_DIR
#define RATGAME_CONTENT_DIR "content"
#endif

namespace app {
namespace {

constexpr int kOk = 0;
constexpr int kScriptFailed = 1;
constexpr int kBadInput = 2;
constexpr int kUnsaved = 3;
// A headless run with neither a script nor a frame count would never end on its own.
constexpr int64_t kDefaultHeadlessFrames = 600;

int bad_input(const std::string& message) {
  std::fprintf(stderr, "ratgame: %s\n", message.c_str());
  return kBadInput;
}

// A folder opens like a file on Linux and reads as nothing; a script must be a file.
bool read_file(const std::string& path, std::string& out, std::string& why) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    why = "is a folder, not a script file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = "cannot be read";
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  if (in.bad()) {
    why = "cannot be read";
    return false;
  }
  out = ss.str();
  return true;
}

const engine::SceneEntry* pick_start_scene(const engine::World& world, const std::string& wanted,
                                           std::string& error) {
  if (wanted.empty()) {
    if (const auto* e = world.find_scene(0)) return e;
    if (!world.scene_list().empty()) return &world.scene_list().front();
    error = "the build list holds no scene";
    return nullptr;
  }
  const bool numeric = wanted.find_first_not_of("0123456789") == std::string::npos;
  const engine::SceneEntry* e = nullptr;
  if (int32_t index = 0; numeric && engine::parse_int32(wanted, index)) {
    e = world.find_scene(index);
  } else if (!numeric) {
    e = world.find_scene(wanted);
  }
  if (!e) error = "option --scene: no scene \"" + wanted + "\" in the build list";
  return e;
}

// Every scene and template of the build list and the files only a window reads, checked once
// before anything plays: broken content stops the program here with every fault, instead of
// when a player opens the level that holds it. False when the content is broken.
bool check_content_up_front(engine::Registry& registry, const std::string& content_dir,
                            CheckScreenContent check_screen, bool report_success) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<engine::content::ExtraCheck> extra;
  if (check_screen) extra.emplace_back(check_screen);
  const engine::content::CheckReport report =
      engine::content::check_content(registry, content_dir, extra);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (const std::string& error : report.errors) {
    std::fprintf(stderr, "ratgame: content error: %s\n", error.c_str());
  }
  if (!report.errors.empty()) {
    std::fprintf(stderr, "ratgame: %zu content error%s in \"%s\"; nothing was started\n",
                 report.errors.size(), report.errors.size() == 1 ? "" : "s", content_dir.c_str());
    return false;
  }
  if (report_success) {
    std::printf("ratgame: content \"%s\" is sound: %d scenes and %d templates checked in %.3f s\n",
                content_dir.c_str(), report.scenes, report.templates, seconds);
  }
  return true;
}

}  // namespace

int run(const std::vector<std::string>& args, OpenScreen open_screen,
        CheckScreenContent check_screen) {
  Options options;
  std::string error;
  if (!parse_options(args, options, error)) {
    std::fprintf(stderr, "ratgame: %s\n%s\n", error.c_str(), usage());
    return kBadInput;
  }
  if (options.help) {
    std::printf("%s\n", usage());
    return kOk;
  }
  if (options.random_input && !options.script.empty()) {
    return bad_input("options --random-input and --script cannot be used together");
  }
  if (options.random_input && !options.record.empty()) {
    // Its seed replays it already; and a random player who quits is started again by the
    // program, which no recording of input can say.
    return bad_input("options --random-input and --record cannot be used together");
  }
  if (!options.headless && !open_screen && !options.describe && !options.check_content) {
    // Without drawing there is nothing to show; never run blind without being asked to.
    return bad_input("no window can be opened by this build; run with --headless");
  }

  std::vector<ScriptCommand> commands;
  if (!options.script.empty()) {
    std::string text, why;
    if (!read_file(options.script, text, why))
      return bad_input("option --script: \"" + options.script + "\" " + why);
    if (!parse_script(text, commands, error)) {
      std::fprintf(stderr, "ratgame: %s\n", error.c_str());
      return kScriptFailed;
    }
  }
  // Declared before the world so that it goes after it: the world's input tells it of buttons.
  std::unique_ptr<Recorder> recorder;
  if (!options.record.empty()) {
    for (const ScriptCommand& c : commands) {
      if (c.verb != "set" && c.verb != "call" && c.verb != "load") continue;
      return bad_input("option --record: script line " + std::to_string(c.line) + ": " + c.text +
                       ": " + c.verb +
                       " changes the game without input, which a recording cannot hold; record "
                       "a script without set, call and load");
    }
    RecordingSettings how;
    how.file = options.record;
    how.scene = options.scene;
    how.seed = options.seed;
    if (options.step_given) how.step = options.step;
    how.content_dir = options.content_dir;
    recorder = std::make_unique<Recorder>();
    if (!recorder->open(how, error)) return bad_input("option --record: " + error);
  }

  // From here on SIGINT and SIGTERM end the run as closing the window does: saved, not killed.
  const StopSignals stop_signals;

  engine::Registry& registry = engine::Registry::global();
  engine::register_engine_components(registry);
  game::register_game_components(registry);
  destruction::register_destruction_components(registry);
  register_demo_components(registry);
  if (options.describe) {
    std::fputs(
        engine::component_reference(registry, "build/ratgame --describe > docs/components.md")
            .c_str(),
        stdout);
    return kOk;
  }

  // Declared before the world so that it goes after it: the world's components may still write
  // to it while they are torn down.
  std::unique_ptr<engine::KeyValueStore> store;

  const std::string content_dir =
      options.content_dir.empty() ? RATGAME_CONTENT_DIR : options.content_dir;
  if (!check_content_up_front(registry, content_dir, check_screen, options.check_content)) {
    return kBadInput;
  }
  if (options.check_content) return kOk;

  auto world = std::make_unique<engine::World>(registry);
  if (options.seed) world->random().set_seed(*options.seed);
  if (!engine::content::load_content_folder(*world, content_dir, error)) {
    return bad_input("content error: " + error);
  }

  const std::filesystem::path data_dir = options.data_dir.empty()
                                             ? engine::default_data_dir()
                                             : std::filesystem::path(options.data_dir);
  // A folder that cannot keep progress is refused now, not found out when a level is cleared.
  if (const std::string problem = engine::data_folder_problem(data_dir); !problem.empty()) {
    return bad_input(problem);
  }
  store = std::make_unique<engine::KeyValueStore>(engine::store_file_in(data_dir));
  if (!store->refusal().empty()) return bad_input("store: refusing " + store->refusal());
  world->set_store(store.get());
  // Before the first scene loads, which reads it as it would the player's progress.
  apply_saved_progress(commands, *store);
  if (recorder) recorder->begin(*store);

  const engine::SceneEntry* start = pick_start_scene(*world, options.scene, error);
  if (!start) return bad_input(error);
  const std::string start_name = start->name;

  // Made after the content (it draws and plays the content's meshes and sounds) and before the
  // first scene (whose sounds start as it loads). It goes before the world.
  std::unique_ptr<Screen> screen;
  if (!options.headless) {
    const bool screenshots = !options.script.empty() || !options.screenshot.empty();
    screen = open_screen(*world, {screenshots, options.window_width, options.window_height}, error);
    if (!screen) return bad_input(error + "; run with --headless to play without a window");
    // A window has a player at it, who may follow the promotion panel to a store page.
    world->platform().set_launch_allowed(true);
    // A player's game tunes its quality to the machine it is on (the menu reads this); a
    // recorded one keeps the fixed default, so that its replay plays the same anywhere.
    if (!screenshots && !recorder) {
      if (const int mb = engine::physical_memory_mb(); mb > 0) {
        world->platform().graphics.device_memory_mb = mb;
      }
    }
  }
  if (!world->load_scene_now(*start)) return bad_input("content error: " + world->content_error());

  std::unique_ptr<ScriptRunner> runner;
  if (!commands.empty() || !options.script.empty())
    runner = std::make_unique<ScriptRunner>(std::move(commands));
  if (runner) {
    std::vector<std::string> buttons;
    if (!named_buttons(content_dir, buttons, error)) return bad_input("content error: " + error);
    runner->set_named_buttons(std::move(buttons));
  }
  if (runner && screen) {
    runner->set_screenshot([&screen](const std::string& file, std::string& why) {
      return screen->save_screenshot(file, why);
    });
    runner->set_keyboard([&screen](const std::string& key, bool down) { screen->key(key, down); });
  }

  std::unique_ptr<RandomInput> random_input;
  if (options.random_input) random_input = std::make_unique<RandomInput>(options.seed.value_or(1));

  int64_t frame_limit = -1;
  if (options.frames) {
    frame_limit = *options.frames;
  } else if (!runner && !screen) {
    frame_limit = kDefaultHeadlessFrames;
  }

  // A window shows the game in real time; scripts, recordings and an explicit step keep their
  // fixed steps so that a run plays the same with and without a window.
  const bool fixed_step = !screen || runner || recorder || options.step_given;
  auto last_frame = std::chrono::steady_clock::now();

  int status = kOk;
  int64_t frames = 0;
  bool window_closed = false;
  bool script_done = false;
  // Made before the first frame: recording a frame allocates nothing.
  std::optional<FrameStats> frame_stats;
  if (options.frame_stats) frame_stats.emplace();
  if (recorder) recorder->attach(*world);
  while (frame_limit < 0 || frames < frame_limit) {
    if (StopSignals::stop_requested()) break;
    const auto work_start = std::chrono::steady_clock::now();
    if (screen && !screen->begin_frame()) {
      window_closed = true;
      break;
    }
    if (runner) {
      const auto s = runner->before_frame(*world);
      if (s == ScriptRunner::Status::Failed) {
        std::fprintf(stderr, "ratgame: %s\n", runner->failure().c_str());
        status = kScriptFailed;
        break;
      }
      if (s == ScriptRunner::Status::Passed) {
        script_done = true;
        break;
      }
    }
    if (random_input) random_input->before_frame(*world);
    double step = options.step;
    if (!fixed_step) {
      const auto now = std::chrono::steady_clock::now();
      step = std::chrono::duration<double>(now - last_frame).count();
      last_frame = now;
    }
    if (recorder) recorder->before_step(*world);
    world->step_frame(step);
    if (recorder) recorder->after_step(*world);
    ++frames;
    if (screen) screen->draw_frame();
    // The frame's work: input, script, the world's step and drawing, not the wait to show it.
    if (frame_stats) {
      frame_stats->add(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - work_start).count());
    }
    if (screen) screen->present();
    if (!world->content_error().empty()) {
      status = bad_input("content error: " + world->content_error());
      break;
    }
    if (world->platform().quit_requested()) {
      if (!random_input) break;
      // A random player who quits starts the game again, so that the run plays all its frames.
      world->platform().cancel_quit();
      world->load_scene(start_name);
    }
  }
  if (runner && status == kOk && !script_done) {
    // The lines that need no frame (an expect after the last wait) still get their turn; a
    // script that stops short of its end has not passed, whatever ended the run.
    const auto s = runner->before_frame(*world);
    if (s == ScriptRunner::Status::Failed) {
      std::fprintf(stderr, "ratgame: %s\n", runner->failure().c_str());
      status = kScriptFailed;
    } else if (s == ScriptRunner::Status::Running) {
      const std::string why =
          window_closed ? "the window was closed"
          : StopSignals::stop_requested()
              ? std::string("the run was stopped by ") + StopSignals::signal_name()
          : world->platform().quit_requested()
              ? "the game quit"
              : "the run ended after " + std::to_string(frames) + " frames";
      std::fprintf(stderr, "ratgame: %s\n", runner->stopped_at(why).c_str());
      status = kScriptFailed;
    }
  }
  if (!options.screenshot.empty()) {
    if (screen) {
      std::string why;
      if (!screen->save_screenshot(options.screenshot, why)) {
        status = bad_input("option --screenshot: " + why);
      }
    } else {
      engine::log_line("screenshot: nothing is drawn in a headless run; " + options.screenshot +
                       " not written");
    }
  }
  if (recorder) {
    // Written whatever ended the run (the window closed, a signal, the game quit): a recording
    // of a failure is the one a bug report needs.
    if (!recorder->finish(*world, error)) {
      const int failed = bad_input("option --record: " + error);
      if (status == kOk) status = failed;
    }
    if (recorder->unnamed_buttons() > 0) {
      std::fprintf(stderr,
                   "ratgame: option --record: %d uses of buttons that no name tells apart from "
                   "another; their lines may use the other in a replay\n",
                   recorder->unnamed_buttons());
    }
  }
  const double game_time = world->time().game_time;
  const int scene_index = world->active_scene_index();
  const std::string scene_name = world->active_scene_name();
  // The screen holds on to the world; the world goes before the store: components may still
  // write to the store while they are torn down.
  screen.reset();
  world.reset();
  // Progress that did not reach the disk is a failed run, whatever else went well; the store
  // says in one line how much was lost.
  if (!store->save_before_exit() && status == kOk) status = kUnsaved;
  if (random_input) std::printf("%s\n", random_input->summary().c_str());
  std::printf("ratgame: %s after %lld frames, %.2f s of game time, scene %d (%s)\n",
              status == kOk ? "finished" : "stopped", static_cast<long long>(frames), game_time,
              scene_index, scene_name.c_str());
  if (frame_stats) std::printf("%s\n", frame_stats->line().c_str());
  std::fflush(stdout);
  return status;
}

}  // namespace app
