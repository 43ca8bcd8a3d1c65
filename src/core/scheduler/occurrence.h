#pragma once
// When a task falls due: pure functions of the task's rule and the current local moment, so
// the whole timetable can be checked against a table of (rule, now, expected) rows.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "core/store/task_runner_interface.h"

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

// The date of the next occurrence of a task due at `dueDate` `dueTime`, seen at `now`: the
// first occurrence whose minute (as FromSolarMoment places it) has not begun yet. A one-time task whose moment has come has
// none. A monthly task skips months without its day (31 in the seventh to twelfth month, 30 in
// Esfand of a common year), a yearly task the years without its date (Esfand 30).
// nullopt also for a rule that can never occur (an unknown repeat code, a day like 32).
std::optional<std::string> NextRunDate(const std::string& dueDate, const std::string& dueTime, std::uint8_t schType,
                                       std::chrono::system_clock::time_point now);

// The warning for an occurrence is due in the minute that ends `snoozeSeconds` before it,
// as long as at least a second remains.
bool WarningDue(std::chrono::system_clock::time_point occurrence, std::chrono::system_clock::time_point now,
                int snoozeSeconds);

}  // namespace zorvat
