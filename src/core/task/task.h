#pragma once
// A task: what it does, when, and how it repeats. One value for the store, the runners, the
// descriptions, the command line and the exchange; its fields are the Tasks columns, mapped
// once where a row is read (store/data_module.cpp).

#include <cstdint>
#include <string>

#include "core/task/repeat_rule.h"

namespace zorvat {

// What a task does. The values are the codes Tasks.TaskType stores; a row may hold another
// number (written by hand or by a later version), which is no known action.
enum class Action : std::int32_t {
  PowerOn = 1,
  Restart = 2,
  Shutdown = 3,
  Lock = 4,
  Standby = 5,
  Hibernate = 6,
  LogOff = 7,
  MonitorOff = 8,
  RunProgram = 9,
  ModemReboot = 10,
};
inline constexpr Action kFirstAction = Action::PowerOn;
inline constexpr Action kLastAction = Action::ModemReboot;

// How often a task runs. The values are the codes Tasks.SchType stores; the first four are the
// original ones, whose rows leave the rest of the rule at its defaults.
enum class Repeat : std::int32_t {
  Once = 1,
  Daily = 2,
  Monthly = 3,
  Yearly = 4,
  Weekly = 5,           // the days of rule.weekDays, every rule.every weeks
  MonthLastDay = 6,     // the last day of every rule.every-th solar month
  MonthNthWeekday = 7,  // the rule.nthWeek-th rule.nthWeekday of every rule.every-th solar month
  Cycle = 8,            // the days rule.cycleDays of every rule.cycleLength days, counted from the due date
};
inline constexpr Repeat kFirstRepeat = Repeat::Once;
inline constexpr Repeat kLastRepeat = Repeat::Cycle;

// The stored code of an action or a repeat (a stored code becomes one by static_cast).
constexpr std::int32_t CodeOf(Action action) { return static_cast<std::int32_t>(action); }
constexpr std::int32_t CodeOf(Repeat repeat) { return static_cast<std::int32_t>(repeat); }

// Every action warns before it acts, except waking the computer and running a program.
constexpr bool ActionWarns(Action action) {
  return (action >= Action::Restart && action <= Action::MonitorOff) || action == Action::ModemReboot;
}

struct Task {
  std::int32_t id = 0;  // TaskID; 0 for a task not stored yet
  bool active = true;
  Action action = Action::PowerOn;
  Repeat repeat = Repeat::Once;
  std::string dueDate{};    // "yyyy/mm/dd"; a new task of the command line may leave it empty for its default
  std::string dueTime{};    // "hh:mm"
  std::string program{};    // ProgPath: the program or web address a RunProgram task opens
  std::string arguments{};  // ProgParam: the program's arguments, as words
  RepeatRule rule{};        // the rest of the rule, with rule.runCount the runs performed so far

  bool operator==(const Task&) const = default;
};

}  // namespace zorvat
