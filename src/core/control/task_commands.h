#pragma once
// The commands that work on the tasks through the data module, with the rules and messages of
// the windows: list, next, add, remove, enable and disable.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar/date_strings.h"
#include "core/calendar/holidays.h"
#include "core/control/command_line.h"
#include "core/control/json_writer.h"
#include "core/store/data_module.h"
#include "platform/clock.h"

namespace zorvat {

// A stored task with its next run, as the command line shows it.
struct TaskListing {
  Task task;
  std::string description;
  // The start of the next run's minute; nothing for an inactive task and one that runs no more.
  std::optional<std::chrono::system_clock::time_point> next;
  std::string nextSolar;  // "yyyy/mm/dd hh:mm" of `next`; empty without one
};

// The JSON texts of `list` and `next`: Latin digits whatever the program shows.
std::string TasksJson(const std::vector<TaskListing>& tasks);
std::string TaskJson(const std::optional<TaskListing>& task);
// One line a task: id, on or off, action, next run, description, its months named as `naming`
// names them (the JSON keeps the stored description).
std::string TasksText(const std::vector<TaskListing>& tasks, MonthNaming naming);

// The Tasks rows of the database file, by number, without their next runs: the one reading of
// the rows for `list`, `next` and an export, with the program running or not. One statement
// on a read-only connection of its own, so the rows are the file's, whoever holds it. Each
// value is converted as the data module converts it; one it cannot convert throws ConvertError.
std::vector<TaskListing> ReadTaskRows(const Connection& connection);
std::vector<TaskListing> ReadTaskRows(const std::string& databasePath);
// Works out the next run of each active task, as of `now`, as its runner would: a run put off
// from a warning to a moment still to come (rule.postponedTo) comes first, then the rule.
void FillNextRuns(std::vector<TaskListing>& tasks, const Holidays& holidays, std::chrono::system_clock::time_point now);

// The active task whose next run comes first; the lower number of two at once.
std::optional<TaskListing> FirstToRun(std::vector<TaskListing> tasks);
// What `list` or `next` prints of the tasks with their next runs; the text with the months named
// as `naming` names them.
std::string ListingOutput(const Command& command, std::vector<TaskListing> tasks, MonthNaming naming);

// Appends and posts the task as the task editor does; returns its number. The data module's
// refusal is thrown as it came, with the row left as stored.
std::int32_t PostNewTask(Dataset& tasks, const Task& task);

// The option of `add` that names the field the data module refused.
std::string_view ArgumentOf(TaskField field);

// What a rule object carries besides the rule: `list` shows the runs counted so far; an export
// keeps what becomes of a missed run, and no count, which belongs to the copy that ran it.
enum class RuleForm { Listing, Exchange };
void WriteRuleJson(JsonWriter& json, Repeat repeat, const RepeatRule& rule, RuleForm form);

// "yyyy-mm-ddThh:mm:ss+hh:mm", local time (TZ applies) with its offset from UTC.
std::string IsoLocalTime(std::chrono::system_clock::time_point moment);

// Where `list` and `next` take the next runs from: the rule, for the data module of a command
// whose runners never run; the runners themselves, in the running program, as its window does.
enum class NextRuns { ByRule, ByRunner };

class TaskCommands {
 public:
  TaskCommands(DataModule& module, const Clock& clock, const Holidays& holidays, NextRuns nextRuns = NextRuns::ByRule)
      : module_(module), clock_(clock), holidays_(holidays), nextRuns_(nextRuns) {}

  // Every task, by number.
  std::vector<TaskListing> List() const;
  // The active task whose next run comes first; the lower number of two at once.
  std::optional<TaskListing> Next() const;
  // Appends and posts the task as the task editor does; returns its number. Throws
  // CommandError naming the argument the data module refused.
  std::int32_t Add(const Task& task);
  // Replaces every field of the task as `add` would set them. Throw CommandError when there is
  // no such task or the data module refuses.
  void Change(std::int32_t taskId, const Task& task);
  void Remove(std::int32_t taskId);
  void SetActive(std::int32_t taskId, bool active);

  // Runs list, next, add, remove, enable or disable: what it prints goes to `out`, its
  // message to `err`; returns the exit status.
  int Execute(const Command& command, std::string& out, std::string& err);

 private:
  void LocateTask(std::int32_t taskId);
  // The task with its date, or its default: today, or tomorrow when the time has passed.
  Task Dated(Task task) const;

  DataModule& module_;
  const Clock& clock_;
  const Holidays& holidays_;
  NextRuns nextRuns_;
};

}  // namespace zorvat
