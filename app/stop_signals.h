#pragma once

namespace app {

// SIGINT and SIGTERM, while one of these lives, end the run the way closing the window does:
// the frame loop sees stop_requested() and ends, and the program saves progress and exits,
// instead of dying with its changes unsaved. The handlers that were there before come back when
// it goes.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  static bool stop_requested();
  // The signal's name ("SIGTERM"), or null before one came.
  static const char* signal_name();
};

}  // namespace app
