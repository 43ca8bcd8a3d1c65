// `zorvat`: the commands of the command line, or the start of the desktop program.

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/command_main.h"
#include "app/launcher.h"

int main(int argc, char* argv[]) {
  // An error nobody caught ends the program with its message, never by abort.
  try {
    const zorvat::CommandLineOutcome outcome = zorvat::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (outcome.status) return *outcome.status;
    return zorvat::StartDesktopProgram(argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zorvat: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "zorvat: unknown error\n");
  }
  return 1;
}
