#pragma once
// The program's start, up to its windows: the single-instance guard, the application's
// identity, the data module and the start-hidden setting; then the event loop, and at its end
// the orderly exit.

namespace zorvat {

// The process's exit code: 0 for an orderly end and for a second copy, 1 when the database
// cannot be used. `minimized`: the main window stays hidden at start where there is a tray.
int RunZorvat(int argc, char* argv[], bool minimized = false);

}  // namespace zorvat
