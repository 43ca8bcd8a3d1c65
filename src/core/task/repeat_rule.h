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

// A cycle's length in days: a shift of one day on, one off, up to two months.
inline constexpr std::int32_t kMinCycleLength = 2;
inline constexpr std::int32_t kMaxCycleLength = 60;

// The bit of CycleDays for a day of the cycle, its first day being 1.
constexpr std::int64_t CycleDayBit(std::int32_t day) { return std::int64_t{1} << (day - 1); }

// What keeps a cycle from running: a length it cannot have, no day chosen, or a day past its
// end (hidden by a length made shorter, or written by hand).
enum class CycleFault { None, Length, NoDay, DayBeyondLength };
constexpr CycleFault CycleFaultOf(std::int32_t length, std::int64_t days) {
  if (length < kMinCycleLength || length > kMaxCycleLength) return CycleFault::Length;
  if (days == 0) return CycleFault::NoDay;
  if (days < 0 || (days >> length) != 0) return CycleFault::DayBeyondLength;
  return CycleFault::None;
}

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
  // Repeat::Cycle: a cycle of CycleLength days whose first day is the task's date, run on the
  // days of CycleDays (bit CycleDayBit(day)). `every` does not apply to it: the cycle is its
  // interval. Both 0 for every other repeat.
  std::int32_t cycleLength = 0;  // CycleLength: kMinCycleLength to kMaxCycleLength
  std::int64_t cycleDays = 0;    // CycleDays
  // Not how the task repeats, but what becomes of its runs; they travel with the rule.
  std::int32_t catchUpMinutes = 0;            // CatchUp: a missed run runs when at most this late; 0: it is skipped
  std::optional<std::int64_t> postponedTo{};  // PostponedTo: one run then (seconds since 1970 UTC); none
  // RuleSince: when the rule was saved or the task made active (seconds since 1970 UTC); no
  // earlier run was missed. None: not known.
  std::optional<std::int64_t> ruleSince{};

  bool operator==(const RepeatRule&) const = default;
};

}  // namespace zorvat
