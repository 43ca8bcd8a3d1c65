#pragma once
// How a task repeats beyond its repeat code: the values of the Tasks columns that the four
// original repeat codes leave at their defaults. A row with every default repeats exactly as
// its repeat code says, so rows written before these columns existed keep their moments.

#include <cstdint>
#include <optional>
#include <string>

#include "core/task/task_codes.h"

namespace zorvat {

// Repeat codes after stYearly, stored in Tasks.SchType.
enum ExtraSchTypeCode : std::int32_t {
  stWeekly = 5,           // the days of WeekDays, every `every` weeks
  stMonthLastDay = 6,     // the last day of every `every`-th solar month
  stMonthNthWeekday = 7,  // the NthWeek-th NthWeekday of every `every`-th solar month
};
inline constexpr std::int32_t kLastSchType = stMonthNthWeekday;

// Weekdays as the solar week counts them: Saturday first.
enum SolarWeekday : std::int32_t { wdSaturday = 0, wdSunday, wdMonday, wdTuesday, wdWednesday, wdThursday, wdFriday };
// NthWeek's value for "the last one of the month".
inline constexpr std::int32_t kLastNthWeek = 5;

// Which days count as working days.
enum WorkDaysCode : std::int32_t {
  wkAnyDay = 0,           // every day
  wkSaturdayToWednesday,  // Thursday and Friday off
  wkSaturdayToThursday,   // Friday off
};

// The latest a missed run may still run, in minutes.
inline constexpr std::int32_t kMaxCatchUpMinutes = 24 * 60;

struct RepeatRule {
  std::int32_t every = 1;            // RepeatEvery: every N days, weeks, months or years; N >= 1
  std::int32_t weekDays = 0;         // WeekDays: stWeekly's days, bit (1 << SolarWeekday)
  std::int32_t nthWeek = 0;          // NthWeek: stMonthNthWeekday's 1 to 4, or kLastNthWeek
  std::int32_t nthWeekday = 0;       // NthWeekday: stMonthNthWeekday's SolarWeekday
  std::string endDate{};             // EndDate: no run after this solar date; empty: no end date
  std::int32_t endTimes = 0;         // EndTimes: the task ends after this many runs; 0: no limit
  std::int32_t runCount = 0;         // RunCount: the runs performed so far
  std::int32_t workDays = wkAnyDay;  // WorkDays: a WorkDaysCode
  bool skipHolidays = false;         // SkipHolidays: official holidays are not run on
  // Not how the task repeats, but what becomes of its runs; they travel with the rule.
  std::int32_t catchUpMinutes = 0;            // CatchUp: a missed run runs when at most this late; 0: it is skipped
  std::optional<std::int64_t> postponedTo{};  // PostponedTo: one run then (seconds since 1970 UTC); none
  // RuleSince: when the rule was saved or the task made active (seconds since 1970 UTC); no
  // earlier run was missed. None: not known.
  std::optional<std::int64_t> ruleSince{};

  bool operator==(const RepeatRule&) const = default;
};

}  // namespace zorvat
