#pragma once
// The commands that work on the tasks through the data module, with the rules and messages of
// the windows: list, next, add, remove, enable and disable.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar/holidays.h"
#include "core/control/command_line.h"
#include "core/control/json_writer.h"
#include "core/store/data_module.h"
#include "platform/clock.h"

namespace zorvat {

// A stored task with its next run, as the command line shows it.
struct TaskListing {
  std::int32_t taskId = 0;
  bool active = false;
  std::int32_t taskType = 0;
  std::int32_t schType = 0;
  std::string dueDate;
  std::string dueTime;
  RepeatRule repeat;
  std::string progPath;
  std::string progParam;
  std::string description;
  // The start of the next run's minute; nothing for an inactive task and one that runs no more.
  std::optional<std::chrono::system_clock::time_point> next;
  std::string nextSolar;  // "yyyy/mm/dd hh:mm" of `next`; empty without one
};

// The JSON texts of `list` and `next`: Latin digits whatever the program shows.
std::string TasksJson(const std::vector<TaskListing>& tasks);
std::string TaskJson(const std::optional<TaskListing>& task);
// One line a task: id, on or off, action, next run, description.
std::string TasksText(const std::vector<TaskListing>& tasks);

// The fields of a task row a listing reads, and their names in the Tasks table.
enum ListedField : std::uint8_t {
  fTaskId, fActive, fTaskType, fSchType, fDueDate, fDueTime, fRepeatEvery, fWeekDays, fNthWeek, fNthWeekday,
  fEndDate, fEndTimes, fRunCount, fWorkDays, fSkipHolidays, fCatchUp, fProgPath, fProgParam, fDes, fPostponedTo,
  kListedFields
};
inline constexpr std::array<std::string_view, kListedFields> kListedNames = {
    "TaskID",   "Active",   "TaskType", "SchType",  "DueDate",      "DueTime", "RepeatEvery",
    "WeekDays", "NthWeek",  "NthWeekday", "EndDate", "EndTimes",    "RunCount", "WorkDays",
    "SkipHolidays", "CatchUp", "ProgPath", "ProgParam", "Des", "PostponedTo"};

// A task's listing, without its next run, from a row whose Integer, Boolean, Text and Moment
// (an integer or null) read its fields: the data module's rows and the stored rows alike.
template <class Row>
TaskListing ListingOf(const Row& row) {
  return TaskListing{
      .taskId = row.Integer(fTaskId),
      .active = row.Boolean(fActive),
      .taskType = row.Integer(fTaskType),
      .schType = row.Integer(fSchType),
      .dueDate = row.Text(fDueDate),
      .dueTime = row.Text(fDueTime),
      .repeat = {.every = row.Integer(fRepeatEvery),
                 .weekDays = row.Integer(fWeekDays),
                 .nthWeek = row.Integer(fNthWeek),
                 .nthWeekday = row.Integer(fNthWeekday),
                 .endDate = row.Text(fEndDate),
                 .endTimes = row.Integer(fEndTimes),
                 .runCount = row.Integer(fRunCount),
                 .workDays = row.Integer(fWorkDays),
                 .skipHolidays = row.Boolean(fSkipHolidays),
                 .catchUpMinutes = row.Integer(fCatchUp),
                 .postponedTo = row.Moment(fPostponedTo)},
      .progPath = row.Text(fProgPath),
      .progParam = row.Text(fProgParam),
      .description = row.Text(fDes),
      .next = std::nullopt,
      .nextSolar = {},
  };
}

// The rows of the tasks, by number, without their next runs.
std::vector<TaskListing> ReadTasks(const Dataset& tasks);
// Works out the next run of each active task, as of `now`, as its runner would: a run put off
// from a warning to a moment still to come (repeat.postponedTo) comes first, then the rule.
void FillNextRuns(std::vector<TaskListing>& tasks, const Holidays& holidays, std::chrono::system_clock::time_point now);

// The active task whose next run comes first; the lower number of two at once.
std::optional<TaskListing> FirstToRun(std::vector<TaskListing> tasks);
// What `list` or `next` prints of the tasks with their next runs.
std::string ListingOutput(const Command& command, std::vector<TaskListing> tasks);

// Appends and posts the task as the task editor does, due on `dueDate`; returns its number.
// The data module's refusal is thrown as it came, with the row left as stored.
std::int32_t PostNewTask(Dataset& tasks, const NewTask& task, const std::string& dueDate);

// The words of a rule's codes in JSON, and back through them: "weekly", "sat-wed", "fri".
std::string_view RepeatWord(std::int32_t schType);
std::string_view WorkDaysWord(std::int32_t workDays);
inline constexpr std::string_view kWeekdayWords[] = {"sat", "sun", "mon", "tue", "wed", "thu", "fri"};

// What a rule object carries besides the rule: `list` shows the runs counted so far; an export
// keeps what becomes of a missed run, and no count, which belongs to the copy that ran it.
enum class RuleForm { Listing, Exchange };
void WriteRuleJson(JsonWriter& json, std::int32_t schType, const RepeatRule& repeat, RuleForm form);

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
  std::int32_t Add(const NewTask& task);
  // Replaces every field of the task as `add` would set them. Throw CommandError when there is
  // no such task or the data module refuses.
  void Change(std::int32_t taskId, const NewTask& task);
  void Remove(std::int32_t taskId);
  void SetActive(std::int32_t taskId, bool active);

  // Runs list, next, add, remove, enable or disable: what it prints goes to `out`, its
  // message to `err`; returns the exit status.
  int Execute(const Command& command, std::string& out, std::string& err);

 private:
  void LocateTask(std::int32_t taskId);
  // The task's date, or its default: today, or tomorrow when the time has passed.
  std::string DueDate(const NewTask& task) const;

  DataModule& module_;
  const Clock& clock_;
  const Holidays& holidays_;
  NextRuns nextRuns_;
};

}  // namespace zorvat
