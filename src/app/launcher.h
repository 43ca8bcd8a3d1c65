#pragma once
// `zorvat` is a small program without Qt: it runs the commands of the command line itself and
// hands a start of the program to the desktop program (`zorvat-desktop`), which it replaces in
// the same process. A command then costs no more than its own work, not the start of the
// window toolkit's libraries.

#include "core/settings/paths.h"

namespace zorvat {

// Where the desktop program learns which `zorvat` started it (see UseLauncherPath).
inline constexpr char kLauncherVariable[] = "ZORVAT_LAUNCHER";

// Replaces this process with the desktop program, found beside this executable or in the
// installed program's libexec folder, with the same arguments. Returns only when that fails,
// with the exit status after telling why.
int StartDesktopProgram(char* argv[]);

// In the desktop program, before anything else: the `zorvat` that started it stands for the
// executable, and its name is the process's; the variable is not passed on to what the program
// starts.
void TakeLauncherFromEnvironment();

}  // namespace zorvat
