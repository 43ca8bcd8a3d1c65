#pragma once
// The program's command line. While a copy of the program runs, a command goes to it over the
// session bus. Without one, a command that needs no window (list, next, add, remove, enable,
// disable, export, import) works on the database directly, holding the same lock a running copy
// holds, so a copy starting meanwhile waits for it; starting the program is RunZorvat's.

#include <functional>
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

// The running copy's answer to `command`, printed; its exit status. `arguments` are the command
// line's, for the commands the copy reads itself (add).
int AskTheRunningCopy(const Command& command, const std::vector<std::string>& arguments);

// Takes the single-instance lock for the rest of the process and gives nothing back; or, while
// another copy holds it, waits for that copy's session-bus service (or for the lock: a command
// holds it only for a moment) and returns what `ask` returns, or the exit status of the wait
// given up.
std::optional<int> WhileAnotherCopyHoldsTheData(const std::function<int()>& ask);

}  // namespace zorvat
