#pragma once
// The program's event loop and the one way to end it. Qt drops a quit asked for before its
// loop runs, and the about window shown at start runs before the loop, in a loop of its own:
// an end asked for then (a signal, the system shutting down) closes the windows open, which
// lets the start-up go on, and the loop ends as soon as it starts.

namespace zorvat {

class MainLoop {
 public:
  void Quit();
  // The loop's exit code; 0 at once when an end was asked for before it.
  int Run();
  // An end was asked for before the loop ran.
  bool Ending() const { return FEndEarly; }

 private:
  bool FRunning = false;
  bool FEndEarly = false;
};

}  // namespace zorvat
