#pragma once

#include <string>
#include <vector>

#include "app/screen.h"

namespace app {

// The whole program: options, content, saved progress, the frame loop and the script.
// Returns the exit status: 0 success, 1 a script failed (or stopped before its end), 2 bad
// options, bad content, no window or a data folder that cannot keep progress, 3 the run ended
// with progress that could not be saved. Without --headless the run needs `open_screen`; when it
// is null, or opens nothing, the run says so and stops with 2 rather than play blind.
// `check_screen` checks the content only a window reads, at start, with the rest of the content
// (with or without a window).
int run(const std::vector<std::string>& args, OpenScreen open_screen = nullptr,
        CheckScreenContent check_screen = nullptr);

}  // namespace app
