/*
 * Hands app::run the arguments after the program name, plus window callbacks.
 */
#include <string>
#include <vector>

#include "app/run.h"
#include "app/screen.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return app::run(args, &app::open_window_screen, &app::check_window_content);
}
