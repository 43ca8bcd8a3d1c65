#pragma once
// The words for a task's codes, one table each for both directions: what the command line
// reads, `list --json` writes and an export keeps ("shutdown", "weekly", "sat", "sat-wed").

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/task/task.h"

namespace zorvat {

// "" for an action no word names.
std::string_view ActionWord(Action action);
std::optional<Action> ActionOfWord(std::string_view word);

// "unknown" for a repeat no word names.
std::string_view RepeatWord(Repeat repeat);
std::optional<Repeat> RepeatOfWord(std::string_view word);

// A SolarWeekday; "" for a number that is none.
std::string_view WeekdayWord(std::int32_t weekday);
std::optional<std::int32_t> WeekdayOfWord(std::string_view word);

// A WorkDaysCode; "all" for wkAnyDay and for a number that is none.
std::string_view WorkDaysWord(std::int32_t workDays);
std::optional<std::int32_t> WorkDaysOfWord(std::string_view word);

}  // namespace zorvat
