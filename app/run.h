#pragma once

#include <string>
#include <vector>

namespace app {

// The whole program: options, content, saved progress, the frame loop and the script.
// Returns the exit status: 0 success, 1 a script failed, 2 bad options or bad content.
int run(const std::vector<std::string>& args);

}  // namespace app
