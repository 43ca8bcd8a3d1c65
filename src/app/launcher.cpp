/*
 * Carries a start of the program across an exec. StartDesktopProgram puts this executable's path
 * in the environment and replaces the process with the first desktop-program candidate that runs.
 * TakeLauncherFromEnvironment, in the desktop program, reads that path, removes it and uses it.
 */
#include "app/launcher.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/control/command_line.h"
#include "core/settings/paths.h"

namespace zorvat {

int StartDesktopProgram(char* argv[]) {
  const std::string self = GetExePath();
  // The last argument 1 overwrites any value already in the environment, so the desktop program
  // always sees this executable.
  if (::setenv(kLauncherVariable, self.c_str(), 1) != 0) {
    std::fprintf(stderr, "zorvat: %s cannot be set: %s\n", kLauncherVariable, std::strerror(errno));
    return kExitImpossible;
  }
  std::string tried;
  for (const std::string& candidate : GetDesktopProgramFiles(kDesktopProgram)) {
    ::execv(candidate.c_str(), argv);
    tried += (tried.empty() ? "" : ", ") + candidate + ": " + std::strerror(errno);
  }
  std::fprintf(stderr, "zorvat: the desktop program cannot be started (%s)\n", tried.c_str());
  return kExitImpossible;
}

void TakeLauncherFromEnvironment() {
  const char* launcher = std::getenv(kLauncherVariable);
  if (launcher == nullptr) return;
  const std::string path = launcher;
  ::unsetenv(kLauncherVariable);
  UseLauncherPath(path);
  // What ps, top and pgrep show: the name the user started.
  const std::string name = path.substr(path.rfind('/') + 1);
  if (!name.empty()) ::prctl(PR_SET_NAME, name.c_str(), 0, 0, 0);
}

}  // namespace zorvat
