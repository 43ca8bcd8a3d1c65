#pragma once
// `list` and `next` without a running copy: the Tasks rows read from the file in one statement.
// The data module would upgrade the file, load every table, change its journal and make a
// runner of each task, only for the rows to be listed.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/calendar/holidays.h"
#include "core/control/command_line.h"
#include "core/control/task_commands.h"

namespace zorvat {

// The rows as ReadTasks reads them from the data module's Tasks, by number, without their next
// runs; the file is only read. Nothing when the file is not one this reads exactly as the data
// module would: missing, not writable, of another schema version, missing a column, or holding
// a value out of the ordinary (a null number, a number stored as text, ...). The data module
// then opens it as for any other command, with its upgrade and its messages. An empty path:
// GetDatabaseFile(), as the data module finds the file.
std::optional<std::vector<TaskListing>> ReadStoredTasks(const std::string& databasePath = {});

// Runs `list` or `next` on the rows ReadStoredTasks reads: what it prints goes to `out`, and the
// exit status is returned. Nothing, and `out` as it was, for any other command and when
// ReadStoredTasks reads nothing.
std::optional<int> ListStoredTasks(const Command& command, const Holidays& holidays,
                                   std::chrono::system_clock::time_point now, std::string& out,
                                   const std::string& databasePath = {});

}  // namespace zorvat
