#pragma once
// The program's event loop and the one way to end it. Qt drops a quit asked for before its
// loop runs, and the about window shown at start runs before the loop, in a loop of its own:
// an end asked for then (a signal, the system shutting down) closes the windows open, which
// lets the start-up go on, and the loop ends as soon as it starts.
//
// Every end says why in the log, once (TellEnd): an end nobody can explain must not happen.

#include <string>
#include <string_view>

namespace zorvat {

// Writes "zorvat: ending: <why>" to the log, the first time only; later calls do nothing, and so
// does every call before WatchForUntoldEnds (a second copy hands over in silence).
void TellEnd(std::string_view why);
// Whether the end has been told.
bool EndTold();

// The ends that bypass the loop told as well: Qt's words before it ends the process for a lost
// display connection, exit() called elsewhere, a crash. A broken pipe (the log's reader gone)
// no longer ends the program. Installed once, when this copy is the one that runs.
void WatchForUntoldEnds();

class MainLoop {
 public:
  // `why` goes to the log with the end.
  void Quit(std::string_view why);
  // The loop's exit code; 0 at once when an end was asked for before it.
  int Run();
  // An end was asked for before the loop ran.
  bool Ending() const { return endEarly_; }
  // Kept for the end's line when the loop ends by itself: the session manager asked the program
  // to save, the session is ending.
  void Expect(std::string why) { expected_ = std::move(why); }

 private:
  bool running_ = false;
  bool endEarly_ = false;
  std::string expected_;
};

}  // namespace zorvat
