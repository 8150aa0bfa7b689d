/*
 * Turns the command line into an Options value, one argument at a time from left to right. Options
 * that take a value fetch it through the value() lambda, which also moves the index past it;
 * numbers are checked for range before they are stored. A repeated option overwrites its earlier
 * value. The first bad argument stops the parse with a message, leaving in `out` what was set
 * before it.
 */
#include "app/options.h"

#include <charconv>
#include <cmath>

namespace app {
namespace {

constexpr int64_t kLeastWindowSide = 200;
constexpr int64_t kMostWindowSide = 8192;

// The whole text must be used up, so "12x", "" and " 12" fail, as does a number beyond 64 bits.
bool parse_int(const std::string& s, int64_t& out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end;
}

bool parse_double(const std::string& s, double& out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  // from_chars accepts "inf" and "nan"; the isfinite test refuses them.
  return ec == std::errc() && p == end && std::isfinite(out);
}

}  // namespace

const char* usage() {
  return "usage: ratgame [--headless] [--scene INDEX|NAME] [--frames N] [--step SECONDS]\n"
         "               [--data-dir DIR] [--content DIR] [--script FILE] [--screenshot FILE]\n"
         "               [--seed N] [--frame-stats] [--size WIDTHxHEIGHT] [--random-input]\n"
         "               [--record FILE]\n"
         "       ratgame --check-content [--content DIR]\n"
         "       ratgame --describe\n"
         "Opens a window unless --headless is given; without a display it stops with status 2.\n"
         "--screenshot FILE writes a PNG of the last frame drawn when the run ends.\n"
         "--record FILE writes what the player did as a play script that a headless run replays\n"
         "(the window then takes fixed steps).\n"
         "--frame-stats prints the median, 99th percentile and slowest frame's work at exit.\n"
         "--check-content checks every scene, template and shared file, then stops (status 2\n"
         "when anything is wrong). --describe prints the component reference "
         "(docs/components.md).";
}

bool parse_options(const std::vector<std::string>& args, Options& out, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& v) {
      // A following argument that begins with two dashes counts as the next option, so "--script
      // --headless" reports a missing value instead of taking --headless as the file. A single
      // dash passes: the -5 in "--frames -5" is refused by the range check.
      if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
        error = "option " + a + " needs a value";
        return false;
      }
      v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      out.headless = true;
    } else if (a == "--frame-stats") {
      out.frame_stats = true;
    } else if (a == "--help" || a == "-h") {
      out.help = true;
    } else if (a == "--describe") {
      out.describe = true;
    } else if (a == "--check-content") {
      out.check_content = true;
    } else if (a == "--scene") {
      if (!value(out.scene)) return false;
    } else if (a == "--frames") {
      if (!value(v)) return false;
      int64_t n;
      if (!parse_int(v, n) || n < 0) {
        error = "option --frames needs a whole number of frames, 0 or more, not \"" + v + "\"";
        return false;
      }
      out.frames = n;
    } else if (a == "--step") {
      if (!value(v)) return false;
      double s;
      if (!parse_double(v, s) || s <= 0.0 || s > 1.0) {
        error = "option --step needs seconds above 0 and at most 1, not \"" + v + "\"";
        return false;
      }
      out.step = s;
      // Records that the step was given, which the value alone cannot show when it equals the
      // default.
      out.step_given = true;
    } else if (a == "--data-dir") {
      if (!value(out.data_dir)) return false;
    } else if (a == "--content") {
      if (!value(out.content_dir)) return false;
    } else if (a == "--script") {
      if (!value(out.script)) return false;
    } else if (a == "--screenshot") {
      if (!value(out.screenshot)) return false;
    } else if (a == "--record") {
      if (!value(out.record)) return false;
    } else if (a == "--random-input") {
      out.random_input = true;
    } else if (a == "--size") {
      if (!value(v)) return false;
      const size_t x = v.find('x');
      int64_t w = 0, h = 0;
      // For "1280x720" the x is at index 4, leaving "1280" and "720". The sides stay 64 bits wide
      // until the limits hold, so the casts to int below cannot lose digits.
      if (x == std::string::npos || !parse_int(v.substr(0, x), w) ||
          !parse_int(v.substr(x + 1), h) || w < kLeastWindowSide || h < kLeastWindowSide ||
          w > kMostWindowSide || h > kMostWindowSide) {
        error = "option --size needs a window size such as 1280x720, each side " +
                std::to_string(kLeastWindowSide) + " to " + std::to_string(kMostWindowSide) +
                ", not \"" + v + "\"";
        return false;
      }
      out.window_width = static_cast<int>(w);
      out.window_height = static_cast<int>(h);
    } else if (a == "--seed") {
      if (!value(v)) return false;
      int64_t n;
      // Read as signed, so the largest seed is 9223372036854775807; the sign test must come before
      // the cast, which would turn -1 into a huge seed.
      if (!parse_int(v, n) || n < 0) {
        error = "option --seed needs a whole number, 0 or more, not \"" + v + "\"";
        return false;
      }
      out.seed = static_cast<uint64_t>(n);
    } else {
      error = "unknown option \"" + a + "\"";
      return false;
    }
  }
  return true;
}

}  // namespace app
