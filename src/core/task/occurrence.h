#pragma once
// When a task falls due: pure functions of the task's rule and the current local moment, so
// the whole timetable can be checked against a table of (rule, now, expected) rows.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/calendar/holidays.h"
#include "core/task/task.h"

namespace zorvat {

// A local moment as the task table holds it: the solar date string and the clock string.
struct SolarMoment {
  std::string date;   // "yyyy/mm/dd"
  std::string clock;  // "hh:mm"
  auto operator<=>(const SolarMoment&) const = default;
};

// The local solar date and clock of a moment (TZ applies).
SolarMoment ToSolarMoment(std::chrono::system_clock::time_point moment);
// The start of the local minute a solar date and clock name; nullopt when they name none. A
// minute the clock passes twice (daylight saving ends) is its first instance; a minute it
// skips (daylight saving begins) is the first minute after the gap. The warning, the action
// and the wake timer all go by this one instant.
std::optional<std::chrono::system_clock::time_point> FromSolarMoment(const SolarMoment& moment);

// What the next occurrence of a task is.
struct NextOccurrence {
  std::optional<std::string> date;  // its solar date; nothing when there is none
  // No occurrence because the rule has reached its end (its end date passed, or its runs all
  // performed): the task is over, like a one-time task that has run. A rule that can never
  // occur at all is not ended: it only names no date.
  bool ended = false;
  bool operator==(const NextOccurrence&) const = default;
};

// The next occurrence of a task due at `dueDate` `dueTime` with the Repeat `kind` and the
// rest of its rule in `repeat`, seen at `now`: the first occurrence whose minute (as
// FromSolarMoment places it) has not begun yet.
// - A one-time task has its own date until its minute begins, then none; `repeat` does not
//   apply to it.
// - No occurrence falls before the due date. With `repeat.every` 1, days and weeks count from
//   today (or from the due date while it is ahead) and months and years from the calendar;
//   with more, they count from the due date (its week, its month, its year).
// - A cycle (Repeat::Cycle) counts `repeat.cycleLength` days from the due date, its day 1, and
//   runs on the days of `repeat.cycleDays` of each; `repeat.every` does not apply to it.
// - A day a month or year lacks (31 in the seventh to twelfth month, 30 in Esfand of a common
//   year) is that month's last day.
// - An occurrence on an excluded day (not a working day of `repeat.workDays`, or a day of
//   `holidays` with `repeat.skipHolidays`) moves to the first following day that is not
//   excluded, at the same time; occurrences that move onto one day are one occurrence.
// - Past `repeat.endDate`, or once `repeat.runCount` reaches `repeat.endTimes`: ended.
// No date, not ended: a rule that can never occur (an unknown code, a day like 32, a weekly
// rule without a day, an interval below 1, a cycle CycleFaultOf finds fault with, every day
// excluded).
NextOccurrence NextRunDate(const std::string& dueDate, const std::string& dueTime, Repeat kind,
                           const RepeatRule& repeat, const Holidays& holidays,
                           std::chrono::system_clock::time_point now);

// The same for a rule of the four original codes with every other field at its default.
std::optional<std::string> NextRunDate(const std::string& dueDate, const std::string& dueTime, Repeat kind,
                                       std::chrono::system_clock::time_point now);

// The dates the task will run on, from `now` on, that lie from `firstDate` to `lastDate` (both
// solar date strings, both included): the next occurrence, then the one after it, as the
// scheduler goes from run to run, each run counted toward the rule's end. Whether the task is
// active is the caller's to ask. The walk gives up after some thousands of runs before
// `firstDate`, a decade of daily runs.
std::vector<std::string> RunDates(const Task& task, const Holidays& holidays, std::chrono::system_clock::time_point now,
                                  const std::string& firstDate, const std::string& lastDate);

// The warning for an occurrence is due from `warningLeadSeconds` before it until its minute is over:
// a task saved inside its lead, or whose warning another one held back, warns late rather than
// acting unwarned.
bool WarningDue(std::chrono::system_clock::time_point occurrence, std::chrono::system_clock::time_point now,
                int warningLeadSeconds);

}  // namespace zorvat
