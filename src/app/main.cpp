// The desktop program, as `zorvat` starts it; started directly it also runs the commands.

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/command_main.h"
#include "app/launcher.h"
#include "app/main_loop.h"
#include "app/startup.h"

int main(int argc, char* argv[]) {
  zorvat::TakeLauncherFromEnvironment();
  // An error nobody caught ends the program with its message, never by abort.
  try {
    const zorvat::CommandLineOutcome outcome = zorvat::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (outcome.status) return *outcome.status;
    const int code = zorvat::RunZorvat(argc, argv, outcome.start.minimized);
    // The ways out said why already; a start that ended early says so here.
    zorvat::TellEnd("the start ended with exit code " + std::to_string(code));
    return code;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zorvat: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "zorvat: unknown error\n");
  }
  zorvat::TellEnd("an error nobody caught");
  return 1;
}
