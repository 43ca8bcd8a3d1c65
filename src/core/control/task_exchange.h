#pragma once
// The program's tasks and settings as a JSON file to keep or to carry to another computer, and
// read back; the history as JSON. Every text keeps Latin digits, whatever the program shows.
//
// An export is an object:
//   {"format": 1, "program": "Zorvat",
//    "tasks": [{"id", "active", "action", "date", "time", "rule", "program", "args", "description"}],
//    "settings": {"run_minimized", "show_about", "load_at_startup", "warning_seconds", "default_tab",
//                 "modem_host", "modem_user", "modem", "persian_digits", "month_names"}}
// "month_names" is "iranian" or "dari"; a file without it (of an earlier version) leaves the
// stored choice as it is. "rule" is the object `list --json` shows, with "catch_up" (minutes) and
// without "runs"; a cycle's is {"repeat": "cycle", "cycle": {"length": 8, "days": [1, 2, 3, 4]},
// ...}. What a copy of the program has done with a task (the runs it counted, a run postponed
// from a warning) stays with that copy: an imported task starts as a new one does. The modem's
// password is never written.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/data_module.h"
#include "core/store/history.h"

namespace zorvat {

inline constexpr std::int64_t kExportFormat = 1;

// The export of the module's tasks, by number, and of its settings.
std::string ExportJson(DataModule& module);

// Adds the tasks of an export as new tasks, appended and posted as the task editor does, and
// with `settings` takes its settings as well. All or nothing, in one transaction: a task or a
// setting the data module refuses, a later format, or a text that is not an export (larger
// than JsonLimits allow, too) throws CommandError naming what was refused (the task by its
// place in the file and its number there), and leaves the database and the runners as they
// were; the added tasks get their runners only once all is written. Returns the number of
// tasks added.
// The modem's password belongs to the host it was entered for: a modem host other than the
// stored one takes it away through `forgetModemPassword`, and without one is refused.
int ImportJson(DataModule& module, std::string_view json, bool settings,
               const std::function<void()>& forgetModemPassword = {});

// The history rows as an array of objects: "moment" (ISO 8601 local time with its offset),
// "task" (its number), "action" (the ACTION word), "result" (its code), "reason",
// "description".
std::string HistoryJson(const std::vector<HistoryRecord>& records);

}  // namespace zorvat
