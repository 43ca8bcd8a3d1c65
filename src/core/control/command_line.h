#pragma once
// The program's command line read into a Command: what to do and with which values. Reading
// needs no clock and no database; the date a new task gets by default and everything the data
// module decides are left to the command's execution.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/task/task.h"

namespace zorvat {

// How the program ends a command: the process's exit status.
enum ExitStatus : int {
  kExitSuccess = 0,
  kExitRefused = 1,     // input the rules refuse
  kExitImpossible = 2,  // the action cannot be done (no running copy, no database)
};

enum class CommandKind {
  Start,  // no command: start, or show the running copy's main window
  Help,
  Version,
  List,
  Next,
  Add,
  Remove,
  Enable,
  Disable,
  Now,
  History,
  Export,
  Import,
  Show,
  Quit,
};

struct Command {
  CommandKind kind = CommandKind::Start;
  bool minimized = false;          // Start: into the tray
  bool json = false;               // List, Next, History
  std::int32_t taskId = 0;         // Remove, Enable, Disable
  Action action = Action::PowerOn;    // Now
  std::optional<std::int32_t> limit;  // History: the latest entries only
  std::string file;                // Export (empty: standard output), Import
  bool force = false;              // Export: an existing file is replaced
  bool settings = false;           // Import: the settings as well
  std::string page;                // Show: empty, "settings", "schedule" or "support"
  // Add: the task as the command line describes it, without a number; an empty dueDate is
  // today, or tomorrow when the time has passed.
  Task task;
  bool operator==(const Command&) const = default;
};

// Input the command line's rules refuse. what() names the argument as typed on the command
// line and says, in the program's words, what is wrong with it.
class CommandError : public Error {
 public:
  CommandError(std::string_view argument, std::string_view reason, int status = kExitRefused);
  int Status() const { return status_; }

 private:
  int status_;
};

// The arguments after the program's name. Persian and Arabic digits read as Latin ones. A text
// that is not UTF-8 is refused where the command keeps it (a program, its arguments); a file's
// name is the system's and is taken as it is. Throws CommandError.
Command ParseCommandLine(const std::vector<std::string>& arguments);
// The same, typed in `directory`: the program of `add`, named by a relative path, is made
// absolute against it, in the command and in `arguments` (which may then be sent to a running
// copy, whose own folder is another). A bare name stays as typed, for $PATH to find, unless a
// file of that name is in `directory`. A relative program found neither there nor on $PATH is
// refused.
Command ParseCommandLine(std::vector<std::string>& arguments, const std::string& directory);

// What `--help` prints.
extern const char kUsage[];

}  // namespace zorvat
