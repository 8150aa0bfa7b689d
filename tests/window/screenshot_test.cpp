// The game on screen, as a player sees it: scripted runs of the real program in a window take
// pictures of a level's intro, play with the HUD, the task panel, the cleared and failed pages
// and a breaking prop, and the pictures are checked for what must be in them. A blank, black or
// interface-less frame fails.

#include <gtest/gtest.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/window/scene_draw.h"

namespace {
namespace fs = std::filesystem;

const std::string kSource = RATGAME_SOURCE_DIR;

struct Rgb {
  int r = 0, g = 0, b = 0;
};

struct Png {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  Rgb at(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
  // How many pixels of the rectangle [x0, x1) x [y0, y1) pass `test`, as a fraction.
  double share(int x0, int y0, int x1, int y1, const std::function<bool(Rgb)>& test) const {
    int hits = 0, all = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x, ++all) hits += test(at(x, y)) ? 1 : 0;
    }
    return all ? static_cast<double>(hits) / all : 0.0;
  }
};

Png read_png(const fs::path& file) {
  Png p;
  int channels = 0;
  unsigned char* data = stbi_load(file.c_str(), &p.width, &p.height, &channels, 3);
  if (data) {
    p.rgb.assign(data, data + static_cast<size_t>(p.width) * p.height * 3);
    stbi_image_free(data);
  }
  return p;
}

bool is_sky(Rgb c) {
  const auto& s = engine::window::SceneDrawer::kSkyColor;
  return std::abs(c.r - int(s.r * 255)) < 8 && std::abs(c.g - int(s.g * 255)) < 8 &&
         std::abs(c.b - int(s.b * 255)) < 8;
}
bool is_hud_red(Rgb c) {
  return c.r > 150 && c.g < 90 && c.b < 90;
}
bool is_green(Rgb c) {
  return c.g > c.r + 30 && c.g > c.b + 30;
}
bool is_dark_red(Rgb c) {
  return c.r > c.g + 40 && c.r > c.b + 40;
}
bool is_banner_blue(Rgb c) {
  return c.b > 130 && c.b > c.r + 80 && c.g < 120;
}
bool is_advert_green(Rgb c) {
  return c.g > c.r + 50 && c.g > c.b + 30 && c.g < 140;
}
bool is_navy(Rgb c) {
  return c.b > c.r + 10 && c.r + c.g + c.b < 220;
}

// The length of the run of health-bar red along a row, from where the bar starts.
int red_run(const Png& p, int y, int x0) {
  int x = x0;
  while (x < p.width && is_hud_red(p.at(x, y))) ++x;
  return x - x0;
}

int distinct_colours(const Png& p) {
  std::set<int> seen;
  for (size_t i = 0; i + 2 < p.rgb.size(); i += 3 * 17) {
    seen.insert(p.rgb[i] << 16 | p.rgb[i + 1] << 8 | p.rgb[i + 2]);
  }
  return static_cast<int>(seen.size());
}

class Screens : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
      GTEST_SKIP() << "no display; ./check runs this suite under Xvfb";
    }
    dir_ = fs::temp_directory_path() /
           ("ratgame_screens_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!HasFailure() && !dir_.empty()) fs::remove_all(dir_);
  }

  // Runs the program in the test's folder; returns its exit status, its output in `out`.
  int run(const std::vector<std::string>& args, std::string& out) {
    const fs::path log = dir_ / "output.txt";
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(126);
      std::FILE* f = std::freopen(log.c_str(), "w", stdout);
      if (!f || dup2(fileno(stdout), 2) < 0) _exit(126);
      std::vector<std::string> all = {RATGAME_BINARY, "--data-dir", (dir_ / "data").string()};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (auto& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(log);
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Thirty frames a second of game time: the pictures are the same, and the software renderer
  // draws half as many frames.
  int play(const std::string& scene, const std::string& script, std::string& out,
           const std::string& size = "1280x720") {
    return run({"--scene", scene, "--size", size, "--step", "0.0333333", "--script",
                kSource + "/content/scripts/screens/" + script},
               out);
  }

  Png picture(const std::string& name, int width = 1280, int height = 720) {
    Png p = read_png(dir_ / name);
    EXPECT_EQ(p.width, width) << name;
    EXPECT_EQ(p.height, height) << name;
    return p;
  }

  fs::path dir_;
};

TEST_F(Screens, ALevelFromTheMenuThroughItsPagesToTheClearedPage) {
  std::string out;
  ASSERT_EQ(play("0", "level1.txt", out), 0) << out;
  const Png intro = picture("level1_intro.png");
  const Png playing = picture("level1_playing.png");
  const Png hurt = picture("level1_playing_half_health.png");
  const Png advert = picture("level1_advert.png");
  const Png tasks = picture("level1_tasks.png");
  const Png paused = picture("level1_paused.png");
  const Png cleared = picture("level1_cleared.png");
  for (const Png* p : {&intro, &playing, &hurt, &tasks, &paused, &cleared}) {
    ASSERT_FALSE(p->rgb.empty());
    // A real frame has shading, not a handful of flat colours.
    EXPECT_GT(distinct_colours(*p), 200);
  }

  // The HUD's corner: the health bar's frame and fill, never the sky behind them.
  EXPECT_FALSE(is_sky(intro.at(32, 28)));
  // (a row of the bar above its label)
  EXPECT_TRUE(is_hud_red(intro.at(60, 17)));
  EXPECT_TRUE(is_hud_red(playing.at(60, 17)));
  // The countdown's box, top right, comes with play.
  EXPECT_TRUE(is_sky(intro.at(1100, 20)));
  EXPECT_TRUE(is_navy(playing.at(1100, 20)));
  // The stick, bottom left, comes with play too.
  EXPECT_GT(std::abs(playing.at(70, 450).r - intro.at(70, 450).r) +
                std::abs(playing.at(70, 450).b - intro.at(70, 450).b),
            30);

  // The health bar is drawn as long as its fill: full, then half.
  const int full = red_run(playing, 17, 25);
  const int half = red_run(hurt, 17, 25);
  EXPECT_GT(full, 280);
  EXPECT_NEAR(static_cast<double>(half) / full, 0.5, 0.08) << full << " " << half;

  // The task panel, top centre below the counters, over the scene (clear of the stick and the
  // run control at the bottom).
  EXPECT_GT(tasks.share(220, 265, 1060, 305, is_navy), 0.5);
  EXPECT_LT(playing.share(220, 265, 1060, 305, is_navy), 0.2);

  // The cleared page, in the middle of the screen.
  EXPECT_GT(cleared.share(270, 180, 1010, 560, is_green), 0.5);
  EXPECT_LT(playing.share(270, 180, 1010, 560, is_green), 0.1);

  // The pause page, in the middle, over a level that holds still.
  EXPECT_GT(paused.share(330, 180, 950, 560, is_navy), 0.5);
  EXPECT_LT(playing.share(330, 180, 950, 560, is_navy), 0.1);

  // As a player sees them: the banner the menu put up stays at the bottom in the middle, and
  // the task panel came with a full-screen advertisement, closed before the picture of it.
  for (const Png* p : {&intro, &playing, &tasks, &paused, &cleared}) {
    EXPECT_GT(p->share(490, 675, 790, 715, is_banner_blue), 0.6);
  }
  EXPECT_GT(advert.share(0, 100, 1280, 700, is_advert_green), 0.9);
  EXPECT_LT(tasks.share(0, 100, 1280, 700, is_advert_green), 0.1);
}

TEST_F(Screens, AFailedLevel) {
  std::string out;
  ASSERT_EQ(play("7", "level7_failed.txt", out), 0) << out;
  const Png failed = picture("level7_failed.png");
  ASSERT_FALSE(failed.rgb.empty());
  EXPECT_GT(distinct_colours(failed), 200);
  EXPECT_GT(failed.share(330, 160, 950, 560, is_dark_red), 0.5);
  // The health bar's frame stays in the corner, now empty.
  EXPECT_FALSE(is_sky(failed.at(32, 28)));
  EXPECT_EQ(red_run(failed, 17, 25), 0);
}

// The playing camera at the start of level 6, where it used to stand inside the sofa: the
// picture is of the room, not of the inside of a box (a flat block of one colour).
TEST_F(Screens, TheCameraSeesTheRoomAtTheStartOfLevel6) {
  std::string out;
  ASSERT_EQ(play("6", "level6_camera.txt", out), 0) << out;
  const Png start = picture("level6_camera.png");
  ASSERT_FALSE(start.rgb.empty());
  EXPECT_GT(distinct_colours(start), 200);
  // Neither half of the picture is one flat colour (it was: the sofa's inside filled the right).
  for (const int x0 : {0, 640}) {
    const Rgb c = start.at(x0 + 320, 360);
    const double flat = start.share(x0, 0, x0 + 640, 720, [&](Rgb p) {
      return std::abs(p.r - c.r) + std::abs(p.g - c.g) + std::abs(p.b - c.b) < 12;
    });
    EXPECT_LT(flat, 0.5) << "the half from x = " << x0;
  }
}

// The HUD at a narrow and a wide window: each picture is the window's size, with the pick
// control in the bottom-right corner and the banner in the middle at the bottom.
TEST_F(Screens, TheHudAtANarrowAndAWideWindow) {
  struct Size {
    const char* name;
    int width, height;
  };
  for (const Size& size : {Size{"640x700", 640, 700}, Size{"2400x1080", 2400, 1080}}) {
    SCOPED_TRACE(size.name);
    std::string out;
    ASSERT_EQ(play("0", "hud.txt", out, size.name), 0) << out;
    const Png hud = picture("hud.png", size.width, size.height);
    ASSERT_FALSE(hud.rgb.empty());
    const float scale = std::min(size.width / 1280.0f, size.height / 720.0f);
    auto px = [&](float reference) { return static_cast<int>(reference * scale); };
    // The pick control (orange) 20 to 190 reference pixels in from the right, 56 to 136 up.
    const auto orange = [](Rgb c) { return c.r > 200 && c.g > 110 && c.g < 170 && c.b < 80; };
    EXPECT_GT(hud.share(size.width - px(170), size.height - px(120), size.width - px(40),
                        size.height - px(100), orange),
              0.5);
    const int mid = size.width / 2;
    EXPECT_GT(hud.share(mid - px(140), size.height - px(45), mid + px(140), size.height - px(5),
                        is_banner_blue),
              0.6);
  }
}

TEST_F(Screens, APropBreakingInAnExampleScene) {
  std::string out;
  ASSERT_EQ(play("example_room", "example_room.txt", out), 0) << out;
  const Png whole = picture("example_room_whole.png");
  const Png breaking = picture("example_room_breaking.png");
  ASSERT_FALSE(whole.rgb.empty());
  ASSERT_FALSE(breaking.rgb.empty());
  EXPECT_GT(distinct_colours(breaking), 200);
  // The pieces fly where the whole props stood, and the balls dropped on them (in the air above
  // them in the first picture) are gone; elsewhere the room is as it was.
  int changed_near_props = 0, changed_far = 0;
  for (int y = 0; y < 720; ++y) {
    for (int x = 0; x < 1280; ++x) {
      const Rgb a = whole.at(x, y), b = breaking.at(x, y);
      const bool changed = std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 60;
      if (!changed) continue;
      (y > 60 && y < 420 && x > 560 && x < 920 ? changed_near_props : changed_far)++;
    }
  }
  EXPECT_GT(changed_near_props, 1500);
  EXPECT_LT(changed_far, changed_near_props / 4);
}

TEST_F(Screens, TheScreenshotOptionWritesTheLastFrame) {
  std::string out;
  ASSERT_EQ(run({"--scene", "example_room", "--frames", "20", "--screenshot", "last.png"}, out), 0)
      << out;
  const Png last = picture("last.png");
  ASSERT_FALSE(last.rgb.empty());
  EXPECT_GT(distinct_colours(last), 100);
  EXPECT_TRUE(is_sky(last.at(640, 10)));
}

TEST_F(Screens, APictureThatCannotBeWrittenFailsTheRun) {
  std::string out;
  std::ofstream(dir_ / "shot.txt") << "frames 2\nscreenshot no_such_folder/shot.png\n";
  EXPECT_EQ(run({"--scene", "example_room", "--script", (dir_ / "shot.txt").string()}, out), 1);
  EXPECT_NE(out.find("no_such_folder"), std::string::npos) << out;
  EXPECT_EQ(run({"--scene", "example_room", "--frames", "2", "--screenshot", "nowhere/x.png"}, out),
            2);
  EXPECT_NE(out.find("nowhere"), std::string::npos) << out;
}

TEST_F(Screens, WithoutADisplayTheProgramSaysSoInOneLineAndStopsWithTwo) {
  std::string out;
  const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  const int status = run({"--scene", "example_room", "--frames", "2"}, out);
  if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(out.rfind("ratgame: ", 0), 0u) << out;
  EXPECT_NE(out.find("no display"), std::string::npos) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}

}  // namespace
