#pragma once
// The program's command line. A command that needs no window (list, next, add, remove,
// enable, disable, export, import) works on the database directly while no copy of the program runs on it,
// holding the same lock a running copy holds; starting the program is RunZorvat's.

#include <optional>
#include <string>
#include <vector>

#include "core/control/command_line.h"

namespace zorvat {

// What the arguments (after the program's name) ask. A command that ends here gives its exit
// status in `status`; otherwise `start` is what starting the program must know.
struct CommandLineOutcome {
  std::optional<int> status;
  Command start;
};

CommandLineOutcome RunCommandLine(const std::vector<std::string>& arguments);

}  // namespace zorvat
