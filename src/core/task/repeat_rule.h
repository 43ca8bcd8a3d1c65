#pragma once
// How a task repeats beyond its Repeat (task.h): the values of the Tasks columns that the four
// original repeats leave at their defaults. A row with every default repeats exactly as its
// Repeat says, so rows written before these columns existed keep their moments.

#include <cstdint>
#include <optional>
#include <string>

namespace zorvat {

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
  std::int32_t weekDays = 0;         // WeekDays: Repeat::Weekly's days, bit (1 << SolarWeekday)
  std::int32_t nthWeek = 0;          // NthWeek: Repeat::MonthNthWeekday's 1 to 4, or kLastNthWeek
  std::int32_t nthWeekday = 0;       // NthWeekday: Repeat::MonthNthWeekday's SolarWeekday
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
