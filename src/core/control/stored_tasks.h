#pragma once
// `list` and `next` without a running copy and without the data module, on a file it would open
// as it is: the data module would load every table, change the journal and make a runner of
// each task, only for the rows to be listed (twice the time for 10,000 tasks). The rows are read
// by the one reader every listing uses (ReadTaskRows); any other file is the data module's to
// open, upgrade or report on, and its commands list it with the same reader.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/calendar/holidays.h"
#include "core/control/command_line.h"
#include "core/control/task_commands.h"

namespace zorvat {

// The rows as ReadTaskRows reads them, by number, without their next runs; the file is only
// read. Nothing when the data module would open the file otherwise than as it is, or say
// something of it: missing, not writable, of another schema version, missing a column, a lead
// time it cannot read, or a row whose values it cannot convert. The data module then opens it
// as for any other command, with its upgrade and its messages. An empty path:
// GetDatabaseFile(), as the data module finds the file.
std::optional<std::vector<TaskListing>> ReadStoredTasks(const std::string& databasePath = {});

// Runs `list` or `next` on the rows ReadStoredTasks reads: what it prints goes to `out`, and the
// exit status is returned. Nothing, and `out` as it was, for any other command and when
// ReadStoredTasks reads nothing.
std::optional<int> ListStoredTasks(const Command& command, const Holidays& holidays,
                                   std::chrono::system_clock::time_point now, std::string& out,
                                   const std::string& databasePath = {});

}  // namespace zorvat
