// The next occurrence of the repeat rules beyond the four original codes, and of the original
// codes with an interval, an end, working days and holidays: a table of cases at month ends,
// Esfand of leap and common years, Nowruz and daylight-saving changes; then a walk through ten
// years, day by day, that decides with its own simple logic on which days each of a few
// hundred generated rules runs and compares every answer of NextRunDate with it.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <set>
#include <vector>

#include "core/calendar/date_strings.h"
#include "core/scheduler/tehran_time.h"
#include "core/task/occurrence.h"
#include "support/temp_dir.h"

namespace zorvat {
namespace {

using std::chrono::seconds;

// Turns a weekday into its single bit of a weekDays mask; OR several together to choose more days,
// as in Bit(wdSaturday) | Bit(wdMonday). Holds reads the same mask back by shifting it right by
// the walk's weekday.
constexpr std::int32_t Bit(SolarWeekday day) { return 1 << day; }

// The next occurrence as one word: its date, "ended" or "none".
std::string Answer(const NextOccurrence& next) {
  // With the ended flag also set, the answer reads like "1405/09/28 and ended", so it can only
  // match a table entry spelled that way and never a bare date.
  if (next.date) return *next.date + (next.ended ? " and ended" : "");
  // Without a date, "ended" means the rule has run out through its end date or its count of runs,
  // and "none" means the rule can never occur at all.
  return next.ended ? "ended" : "none";
}

// One case of the table: the rule is the code together with the RepeatRule, and today and clock
// are turned into the moment of the query by At; name only labels a failure.
struct Row {
  const char* name;
  Repeat code;
  const char* dueDate;
  const char* dueTime;
  // Designated initializers leave every field not named at RepeatRule's defaults, so {} is the
  // plain rule of the code alone.
  RepeatRule repeat;
  const char* today;
  const char* clock;
  const char* expected;  // a date, "ended" or "none"
};

// clang-format off
const Row kRows[] = {
    // Weekly, Saturday first.
    {"weekly: the next chosen day", Repeat::Weekly, "1405/01/01", "10:00", {.weekDays = Bit(wdSaturday) | Bit(wdMonday)}, "1405/09/20", "09:00", "1405/09/21"},
    {"weekly: today's minute gone", Repeat::Weekly, "1405/01/01", "10:00", {.weekDays = Bit(wdSaturday) | Bit(wdMonday)}, "1405/09/21", "10:00", "1405/09/23"},
    {"weekly: today still ahead", Repeat::Weekly, "1405/01/01", "10:00", {.weekDays = Bit(wdSaturday) | Bit(wdMonday)}, "1405/09/23", "09:59", "1405/09/23"},
    {"weekly: over Nowruz", Repeat::Weekly, "1405/01/01", "10:00", {.weekDays = Bit(wdFriday)}, "1405/12/28", "11:00", "1406/01/06"},
    {"weekly: not before its date", Repeat::Weekly, "1405/10/01", "10:00", {.weekDays = Bit(wdTuesday)}, "1405/09/21", "09:00", "1405/10/01"},
    {"every 2 weeks: not before the due date", Repeat::Weekly, "1405/09/23", "10:00", {.every = 2, .weekDays = Bit(wdSaturday) | Bit(wdWednesday)}, "1405/09/21", "09:00", "1405/09/25"},
    {"every 2 weeks: the week after is skipped", Repeat::Weekly, "1405/09/23", "10:00", {.every = 2, .weekDays = Bit(wdSaturday) | Bit(wdWednesday)}, "1405/09/25", "10:00", "1405/10/05"},
    {"every 2 weeks: from inside the skipped week", Repeat::Weekly, "1405/09/23", "10:00", {.every = 2, .weekDays = Bit(wdSaturday) | Bit(wdWednesday)}, "1405/10/01", "10:00", "1405/10/05"},
    // Every N days, from the due date.
    {"every 3 days: the due date itself", Repeat::Daily, "1405/12/28", "10:00", {.every = 3}, "1405/12/27", "10:00", "1405/12/28"},
    {"every 3 days: over a common Esfand's end", Repeat::Daily, "1405/12/28", "10:00", {.every = 3}, "1405/12/28", "10:00", "1406/01/02"},
    {"every 3 days: over a leap Esfand's end", Repeat::Daily, "1403/12/28", "10:00", {.every = 3}, "1403/12/28", "10:00", "1404/01/01"},
    {"every 3 days: seen long after", Repeat::Daily, "1405/01/01", "10:00", {.every = 3}, "1405/01/30", "12:00", "1405/01/31"},
    // Monthly on a day, clamped to shorter months.
    {"monthly 31st: a 30-day month's last day", Repeat::Monthly, "1390/01/31", "10:00", {}, "1405/06/31", "10:00", "1405/07/30"},
    {"monthly 31st: a common Esfand's last day", Repeat::Monthly, "1390/01/31", "10:00", {}, "1405/12/01", "10:00", "1405/12/29"},
    {"monthly 31st: a leap Esfand's last day", Repeat::Monthly, "1390/01/31", "10:00", {}, "1403/12/01", "10:00", "1403/12/30"},
    {"monthly 30th: a common Esfand", Repeat::Monthly, "1390/01/30", "10:00", {}, "1404/12/01", "10:00", "1404/12/29"},
    {"every 2 months on the 31st", Repeat::Monthly, "1405/01/31", "10:00", {.every = 2}, "1405/06/31", "10:00", "1405/07/30"},
    {"every 2 months: the aligned month", Repeat::Monthly, "1405/01/31", "10:00", {.every = 2}, "1405/11/01", "10:00", "1405/11/30"},
    {"every 2 months: into the new year", Repeat::Monthly, "1405/01/31", "10:00", {.every = 2}, "1405/11/30", "10:00", "1406/01/31"},
    {"every 2 months: not before the due date", Repeat::Monthly, "1405/03/20", "10:00", {.every = 2}, "1405/01/01", "10:00", "1405/03/20"},
    // The last day of the month.
    {"last day: a 31-day month", Repeat::MonthLastDay, "1405/01/01", "23:00", {}, "1405/06/31", "22:00", "1405/06/31"},
    {"last day: then a 30-day month", Repeat::MonthLastDay, "1405/01/01", "23:00", {}, "1405/06/31", "23:00", "1405/07/30"},
    {"last day: a common Esfand", Repeat::MonthLastDay, "1400/01/01", "23:00", {}, "1404/12/01", "10:00", "1404/12/29"},
    {"last day: a leap Esfand is not over on the 29th", Repeat::MonthLastDay, "1400/01/01", "23:00", {}, "1403/12/29", "23:30", "1403/12/30"},
    {"last day every 3 months", Repeat::MonthLastDay, "1405/02/10", "10:00", {.every = 3}, "1405/03/01", "10:00", "1405/05/31"},
    // The nth weekday of the month.
    {"first Saturday", Repeat::MonthNthWeekday, "1405/01/01", "10:00", {.nthWeek = 1, .nthWeekday = wdSaturday}, "1405/09/21", "10:00", "1405/10/05"},
    {"first Saturday over Nowruz", Repeat::MonthNthWeekday, "1405/01/01", "10:00", {.nthWeek = 1, .nthWeekday = wdSaturday}, "1405/12/01", "10:00", "1406/01/07"},
    {"fourth Wednesday", Repeat::MonthNthWeekday, "1405/01/01", "10:00", {.nthWeek = 4, .nthWeekday = wdWednesday}, "1405/07/01", "10:00", "1405/07/22"},
    {"last Friday of a common Esfand", Repeat::MonthNthWeekday, "1405/01/01", "10:00", {.nthWeek = kLastNthWeek, .nthWeekday = wdFriday}, "1405/12/20", "10:00", "1405/12/28"},
    {"last Friday of a leap Esfand", Repeat::MonthNthWeekday, "1400/01/01", "10:00", {.nthWeek = kLastNthWeek, .nthWeekday = wdFriday}, "1403/12/20", "10:00", "1403/12/24"},
    {"last Thursday is a leap Esfand's 30th", Repeat::MonthNthWeekday, "1400/01/01", "10:00", {.nthWeek = kLastNthWeek, .nthWeekday = wdThursday}, "1403/12/24", "10:00", "1403/12/30"},
    {"second Sunday every 2 months", Repeat::MonthNthWeekday, "1405/09/01", "10:00", {.every = 2, .nthWeek = 2, .nthWeekday = wdSunday}, "1405/09/01", "10:00", "1405/09/08"},
    {"second Sunday every 2 months: the next", Repeat::MonthNthWeekday, "1405/09/01", "10:00", {.every = 2, .nthWeek = 2, .nthWeekday = wdSunday}, "1405/09/10", "10:00", "1405/11/11"},
    {"first Monday not before the due date", Repeat::MonthNthWeekday, "1405/09/05", "10:00", {.every = 2, .nthWeek = 1, .nthWeekday = wdMonday}, "1405/09/01", "10:00", "1405/11/05"},
    // Yearly, Esfand 30 clamped in common years.
    {"yearly Esfand 30: a common year's 29th", Repeat::Yearly, "1403/12/30", "10:00", {}, "1404/01/01", "10:00", "1404/12/29"},
    {"yearly Esfand 30: a leap year's 30th", Repeat::Yearly, "1403/12/30", "10:00", {}, "1407/12/29", "11:00", "1408/12/30"},
    {"every 2 years on Esfand 30", Repeat::Yearly, "1403/12/30", "10:00", {.every = 2}, "1404/01/01", "10:00", "1405/12/29"},
    {"every 2 years: not before the due date", Repeat::Yearly, "1405/06/01", "10:00", {.every = 2}, "1404/01/01", "10:00", "1405/06/01"},
    // A date ahead is the first day of every rule, every interval of 1 too; a date past
    // counts from today.
    {"daily: a date ahead", Repeat::Daily, "1405/10/15", "10:00", {}, "1405/09/23", "12:00", "1405/10/15"},
    {"daily: a date past", Repeat::Daily, "1405/09/01", "10:00", {}, "1405/09/23", "09:00", "1405/09/23"},
    {"daily: on its date, its minute gone", Repeat::Daily, "1405/10/15", "10:00", {}, "1405/10/15", "10:00", "1405/10/16"},
    {"weekly: a date ahead", Repeat::Weekly, "1405/10/15", "10:00", {.weekDays = Bit(wdSaturday) | Bit(wdMonday)}, "1405/09/23", "12:00", "1405/10/19"},
    {"monthly: a date ahead", Repeat::Monthly, "1405/10/10", "10:00", {}, "1405/09/05", "12:00", "1405/10/10"},
    {"yearly: a date ahead", Repeat::Yearly, "1406/05/01", "10:00", {}, "1405/01/01", "12:00", "1406/05/01"},
    {"last day: a date ahead", Repeat::MonthLastDay, "1405/10/15", "10:00", {}, "1405/09/23", "12:00", "1405/10/30"},
    {"first Saturday: a date ahead", Repeat::MonthNthWeekday, "1405/10/15", "10:00", {.nthWeek = 1, .nthWeekday = wdSaturday}, "1405/09/23", "12:00", "1405/11/03"},
    {"working days: a date ahead on a Thursday", Repeat::Daily, "1405/10/17", "10:00", {.workDays = wkSaturdayToWednesday}, "1405/09/23", "12:00", "1405/10/19"},
    {"holidays: a date ahead on a holiday", Repeat::Daily, "1405/11/22", "10:00", {.skipHolidays = true}, "1405/09/23", "12:00", "1405/11/23"},
    {"holidays: a date ahead on a working day", Repeat::Daily, "1405/10/15", "10:00", {.skipHolidays = true}, "1405/09/23", "12:00", "1405/10/15"},
    // A cycle counted from the due date, its day 1: days 1 to 4 of 8.
    {"cycle: an off day waits for the next cycle", Repeat::Cycle, "1405/09/01", "10:00", {.cycleLength = 8, .cycleDays = 0b1111}, "1405/09/05", "09:00", "1405/09/09"},
    {"cycle: a day on, its minute ahead", Repeat::Cycle, "1405/09/01", "10:00", {.cycleLength = 8, .cycleDays = 0b1111}, "1405/09/03", "09:59", "1405/09/03"},
    {"cycle: the last day on, its minute gone", Repeat::Cycle, "1405/09/01", "10:00", {.cycleLength = 8, .cycleDays = 0b1111}, "1405/09/04", "10:00", "1405/09/09"},
    {"cycle: its date ahead, on its third day", Repeat::Cycle, "1405/10/15", "10:00", {.cycleLength = 5, .cycleDays = 0b100}, "1405/09/23", "12:00", "1405/10/17"},
    {"cycle: an interval does not apply", Repeat::Cycle, "1405/09/01", "10:00", {.every = 3, .cycleLength = 8, .cycleDays = 0b1111}, "1405/09/05", "09:00", "1405/09/09"},
    {"cycle: over a leap Esfand's 30th", Repeat::Cycle, "1403/12/27", "10:00", {.cycleLength = 4, .cycleDays = 0b1}, "1403/12/28", "09:00", "1404/01/01"},
    {"cycle: over a common Esfand's 29th", Repeat::Cycle, "1404/12/27", "10:00", {.cycleLength = 4, .cycleDays = 0b1}, "1404/12/28", "09:00", "1405/01/02"},
    {"cycle: Nowruz moves two runs onto one day", Repeat::Cycle, "1405/12/27", "10:00", {.skipHolidays = true, .cycleLength = 4, .cycleDays = 0b11}, "1405/12/28", "10:00", "1406/01/05"},
    {"cycle: after the merged run, the next cycle", Repeat::Cycle, "1405/12/27", "10:00", {.skipHolidays = true, .cycleLength = 4, .cycleDays = 0b11}, "1406/01/05", "10:00", "1406/01/06"},
    {"cycle: a Friday moved onto Saturday's run", Repeat::Cycle, "1405/09/21", "10:00", {.workDays = wkSaturdayToThursday, .cycleLength = 3, .cycleDays = 0b11}, "1405/09/25", "10:00", "1405/09/28"},
    {"cycle: Saturday is one run", Repeat::Cycle, "1405/09/21", "10:00", {.workDays = wkSaturdayToThursday, .cycleLength = 3, .cycleDays = 0b11}, "1405/09/28", "10:00", "1405/09/30"},
    {"cycle: its runs all performed", Repeat::Cycle, "1405/09/01", "10:00", {.endTimes = 3, .runCount = 3, .cycleLength = 8, .cycleDays = 0b1111}, "1405/09/05", "09:00", "ended"},
    {"cycle: past its end date", Repeat::Cycle, "1405/09/01", "10:00", {.endDate = "1405/09/08", .cycleLength = 8, .cycleDays = 0b1111}, "1405/09/05", "09:00", "ended"},
    // Ends.
    {"until a date: the last run", Repeat::Weekly, "1405/01/01", "10:00", {.weekDays = Bit(wdSaturday), .endDate = "1405/09/30"}, "1405/09/21", "10:00", "1405/09/28"},
    {"until a date: past it", Repeat::Weekly, "1405/01/01", "10:00", {.weekDays = Bit(wdSaturday), .endDate = "1405/09/30"}, "1405/09/28", "10:00", "ended"},
    {"until a date: moved past it", Repeat::Weekly, "1405/01/01", "10:00", {.weekDays = Bit(wdThursday), .endDate = "1405/09/27", .workDays = wkSaturdayToWednesday}, "1405/09/22", "10:00", "ended"},
    {"after 3 runs: 2 performed", Repeat::Daily, "1405/01/01", "10:00", {.endTimes = 3, .runCount = 2}, "1405/09/21", "10:00", "1405/09/22"},
    {"after 3 runs: 3 performed", Repeat::Daily, "1405/01/01", "10:00", {.endTimes = 3, .runCount = 3}, "1405/09/21", "09:00", "ended"},
    {"an end does not end a one-time task", Repeat::Once, "1405/09/21", "10:00", {.endDate = "1405/01/01", .endTimes = 1, .runCount = 1}, "1405/09/21", "09:00", "1405/09/21"},
    // Working days and the built-in holidays.
    {"working days: Thursday and Friday moved to Saturday", Repeat::Daily, "1405/01/01", "10:00", {.workDays = wkSaturdayToWednesday}, "1405/09/25", "10:00", "1405/09/28"},
    {"working days: Saturday is one run", Repeat::Daily, "1405/01/01", "10:00", {.workDays = wkSaturdayToWednesday}, "1405/09/28", "10:00", "1405/09/29"},
    {"working days to Thursday", Repeat::Daily, "1405/01/01", "10:00", {.workDays = wkSaturdayToThursday}, "1405/09/25", "10:00", "1405/09/26"},
    {"working days: a Thursday moved before today", Repeat::Weekly, "1405/01/01", "10:00", {.weekDays = Bit(wdThursday), .workDays = wkSaturdayToWednesday}, "1405/09/28", "09:00", "1405/09/28"},
    {"holidays: over Esfand 29 and Nowruz", Repeat::Daily, "1405/01/01", "10:00", {.skipHolidays = true}, "1405/12/28", "10:00", "1406/01/05"},
    {"holidays and working days over Nowruz", Repeat::Daily, "1405/01/01", "10:00", {.workDays = wkSaturdayToWednesday, .skipHolidays = true}, "1405/12/28", "10:00", "1406/01/07"},
    {"monthly on a holiday: the next day", Repeat::Monthly, "1405/01/13", "10:00", {.skipHolidays = true}, "1405/01/01", "10:00", "1405/01/14"},
    {"monthly on a holiday before a weekend", Repeat::Monthly, "1405/01/13", "10:00", {.workDays = wkSaturdayToWednesday, .skipHolidays = true}, "1405/01/01", "10:00", "1405/01/15"},
    {"holidays not skipped unless asked", Repeat::Daily, "1405/01/01", "10:00", {}, "1405/12/28", "10:00", "1405/12/29"},
    // Rules that can never occur.
    {"weekly without a day", Repeat::Weekly, "1405/01/01", "10:00", {}, "1405/09/21", "10:00", "none"},
    {"an interval of 0", Repeat::Daily, "1405/01/01", "10:00", {.every = 0}, "1405/09/21", "10:00", "none"},
    {"the sixth week", Repeat::MonthNthWeekday, "1405/01/01", "10:00", {.nthWeek = 6}, "1405/09/21", "10:00", "none"},
    {"an unknown weekday", Repeat::MonthNthWeekday, "1405/01/01", "10:00", {.nthWeek = 1, .nthWeekday = 7}, "1405/09/21", "10:00", "none"},
    {"unknown working days", Repeat::Daily, "1405/01/01", "10:00", {.workDays = 3}, "1405/09/21", "10:00", "none"},
    {"an end date that is no date", Repeat::Daily, "1405/01/01", "10:00", {.endDate = "1405/13/01"}, "1405/09/21", "10:00", "none"},
    {"a cycle without a day", Repeat::Cycle, "1405/01/01", "10:00", {.cycleLength = 8}, "1405/09/21", "10:00", "none"},
    {"a cycle of one day", Repeat::Cycle, "1405/01/01", "10:00", {.cycleLength = 1, .cycleDays = 0b1}, "1405/09/21", "10:00", "none"},
    {"a cycle of 61 days", Repeat::Cycle, "1405/01/01", "10:00", {.cycleLength = 61, .cycleDays = 0b1}, "1405/09/21", "10:00", "none"},
    {"a cycle's day past its length", Repeat::Cycle, "1405/01/01", "10:00", {.cycleLength = 8, .cycleDays = 0b100000001}, "1405/09/21", "10:00", "none"},
    {"an unknown code", static_cast<Repeat>(9), "1405/01/01", "10:00", {}, "1405/09/21", "10:00", "none"},
};
// clang-format on

using RepeatRules = test::TehranTime;
using test::At;

// A default-constructed Holidays holds only the built-in days; days such as 1405/09/23 are working
// days here, as AHolidaysFileMovesRunsAndTakesDaysOff shows.
TEST_F(RepeatRules, NextOccurrenceOfEachRule) {
  const Holidays builtIn;
  for (const Row& r : kRows) {
    // This overload returns both an optional date and an ended flag, and Answer folds them into
    // the one word the table expects.
    const NextOccurrence next = NextRunDate(r.dueDate, r.dueTime, r.code, r.repeat, builtIn, At(r.today, r.clock));
    EXPECT_EQ(Answer(next), r.expected) << r.name << ", at " << r.today << " " << r.clock;
  }
}

// The four-argument overload must give exactly the date of the full overload called with an empty
// rule and the built-in holidays, over due dates that need clamping (Farvardin 31, Esfand 30) and
// over "today" values in a 31-day month, a common Esfand's end and a leap Esfand's 29th.
TEST_F(RepeatRules, TheOldOverloadIsTheRuleWithDefaults) {
  const Holidays builtIn;
  for (const char* due : {"1390/01/31", "1403/12/30", "1405/06/15"}) {
    for (Repeat code : {Repeat::Once, Repeat::Daily, Repeat::Monthly, Repeat::Yearly}) {
      for (const char* today : {"1405/06/31", "1405/12/29", "1408/12/29"}) {
        const auto now = At(today, "12:00");
        // Both sides are optional strings, so two "no occurrence" answers also compare equal.
        EXPECT_EQ(NextRunDate(due, "10:00", code, now), NextRunDate(due, "10:00", code, {}, builtIn, now).date)
            << due << " code " << CodeOf(code) << " at " << today;
      }
    }
  }
}

TEST_F(RepeatRules, AHolidaysFileMovesRunsAndTakesDaysOff) {
  Holidays holidays;
  // Read takes one line per day, "date name" to add a holiday and "-date" to take one off, and
  // returns its problems, empty when all lines were read; here Esfand 29, a built-in day, becomes
  // a working day.
  ASSERT_TRUE(holidays.Read("1405/09/23 first\n1405/09/24 second\n-1405/12/29\n").empty());
  struct Case {
    const char* today;
    const char* expected;
  };
  // Only skipHolidays is set; every other field stays at its default.
  const RepeatRule skip{.skipHolidays = true};
  for (const Case& c : {Case{"1405/09/22", "1405/09/25"}, Case{"1405/09/21", "1405/09/22"},
                        Case{"1405/12/28", "1405/12/29"}, Case{"1405/12/29", "1406/01/05"}}) {
    // Worked through: at 1405/09/22 10:00 that day's minute has begun, 09/23 and 09/24 are the
    // file's holidays, so the run lands on 09/25; at 1405/12/29 10:00 the minute has begun and
    // Farvardin 1 to 4 are built-in holidays, so it lands on 1406/01/05.
    EXPECT_EQ(Answer(NextRunDate("1405/01/01", "10:00", Repeat::Daily, skip, holidays, At(c.today, "10:00"))),
              c.expected)
        << "at " << c.today;
  }
  // The same day without the file is a working day.
  EXPECT_EQ(Answer(NextRunDate("1405/01/01", "10:00", Repeat::Daily, skip, Holidays{}, At("1405/09/22", "10:00"))),
            "1405/09/23");
}

// The delivered holidays of 1405: a weekly rule that skips holidays, on the weekday of each of
// them, runs on the first day after it that is none (the lunar days alone fall on working days
// without the file).
TEST_F(RepeatRules, TheDeliveredHolidaysOf1405MoveAWeeklyRunOffEachOfThem) {
  // LoadHolidays fills this with one entry for each problem it meets in the files.
  std::vector<std::string> problems;
  const std::shared_ptr<const Holidays> delivered = LoadHolidays({ZORVAT_TEST_HOLIDAYS_FILE}, &problems);
  // The message after an assertion is built only when it fails, so front() is read only when
  // problems holds at least one entry.
  ASSERT_TRUE(problems.empty()) << problems.front();
  // One holiday of the delivered file, its weekday, the date a weekly run on that weekday should
  // land on, and whether the built-in days alone already make it a holiday.
  struct Case {
    const char* holiday;
    SolarWeekday weekday;
    const char* runs;
    bool builtIn;
  };
  // clang-format off
  const Case cases[] = {
      {"1405/01/01", wdSaturday, "1405/01/05", true},   {"1405/01/02", wdSunday, "1405/01/05", true},
      {"1405/01/25", wdTuesday, "1405/01/26", false},   {"1405/03/06", wdWednesday, "1405/03/07", false},
      {"1405/03/14", wdThursday, "1405/03/16", true},   {"1405/04/03", wdWednesday, "1405/04/05", false},
      {"1405/04/04", wdThursday, "1405/04/05", false},  {"1405/05/13", wdTuesday, "1405/05/14", false},
      {"1405/05/21", wdWednesday, "1405/05/23", false}, {"1405/05/22", wdThursday, "1405/05/23", false},
      {"1405/05/30", wdFriday, "1405/05/31", false},    {"1405/06/08", wdSunday, "1405/06/09", false},
      {"1405/08/22", wdFriday, "1405/08/23", false},    {"1405/10/02", wdWednesday, "1405/10/03", false},
      {"1405/10/16", wdWednesday, "1405/10/17", false}, {"1405/11/04", wdSunday, "1405/11/05", false},
      {"1405/12/09", wdSunday, "1405/12/10", false},    {"1405/12/19", wdWednesday, "1405/12/21", false},
      {"1405/12/20", wdThursday, "1405/12/21", false},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The rule runs weekly on the holiday's own weekday only, and its due date 1404/12/01 lies
    // before every case, so only the holiday can move the run.
    const RepeatRule rule{.weekDays = Bit(c.weekday), .skipHolidays = true};
    // Asking from 10:00 the day before, a day not chosen by the rule, makes the holiday's own date
    // the next occurrence before any move; for 1405/01/01, a Saturday, the query is at 1404/12/29.
    const std::string before = IncSolarDay(c.holiday, -1);
    const auto dayBefore = At(before.c_str(), "10:00");
    // A moved run waits for the first day that is no holiday: 1405/03/14 is a Thursday and 03/15
    // is built in too, so the run reaches 03/16.
    EXPECT_EQ(Answer(NextRunDate("1404/12/01", "10:00", Repeat::Weekly, rule, *delivered, dayBefore)), c.runs)
        << c.holiday;
    // With no file, a day that is not built in is an ordinary working day and the run stays on the
    // holiday's own date; the built-in ones still move.
    EXPECT_EQ(Answer(NextRunDate("1404/12/01", "10:00", Repeat::Weekly, rule, Holidays{}, dayBefore)),
              c.builtIn ? c.runs : c.holiday)
        << c.holiday << " with the built-in days alone";
  }
}

// The runs of a month, as the calendar window lists them, are the scheduler's occurrences one
// after another: moved off holidays, merged where two move onto one day, counted toward the
// rule's end, none before now.
TEST_F(RepeatRules, TheRunsOfAMonthAreTheOccurrencesOneAfterAnother) {
  // The problems list is left out here, so only the loaded days matter.
  const std::shared_ptr<const Holidays> delivered = LoadHolidays({ZORVAT_TEST_HOLIDAYS_FILE});
  // Runs on Wednesdays and Thursdays at 22:00; with skipHolidays, Tasua and Ashura on Wednesday
  // 04/03 and Thursday 04/04 both move to Saturday 04/05 and make one run there.
  const Task weekly{.action = Action::Shutdown,
                    .repeat = Repeat::Weekly,
                    .dueDate = "1405/01/01",
                    .dueTime = "22:00",
                    .rule = {.weekDays = Bit(wdWednesday) | Bit(wdThursday), .skipHolidays = true}};
  // A copy of the weekly task ending after 5 runs with 2 already performed, so 3 runs are left to
  // list.
  Task limited = weekly;
  limited.rule.endTimes = 5;
  limited.rule.runCount = 2;
  const Task once{.action = Action::Lock, .repeat = Repeat::Once, .dueDate = "1405/04/20", .dueTime = "08:00"};
  // Four days on, four off from Monday 1405/04/01, on working days to Wednesday but holidays:
  // Tasua and Ashura (Wednesday and Thursday) and the weekends move runs to the Saturday after.
  const Task shifts{
      .action = Action::PowerOn,
      .repeat = Repeat::Cycle,
      .dueDate = "1405/04/01",
      .dueTime = "07:00",
      .rule = {.workDays = wkSaturdayToWednesday, .skipHolidays = true, .cycleLength = 8, .cycleDays = 0b1111}};
  // A copy of the cycle ending after 5 runs; runCount keeps its default, so all five fall inside
  // the window.
  Task fiveShifts = shifts;
  fiveShifts.rule.endTimes = 5;
  // task is a reference to one of the locals above, which outlive the cases array; runs is the
  // list RunDates must return for Tir.
  struct Case {
    const char* name;
    const Task& task;
    const char* now;
    std::vector<std::string> runs;
  };
  // The now value is taken at 12:00 of its date, so for "from now on" at 1405/04/18 the 22:00 run
  // of that Thursday is still ahead and is listed first.
  const Case cases[] = {
      {"the whole month",
       weekly,
       "1405/03/20",
       {"1405/04/05", "1405/04/10", "1405/04/11", "1405/04/17", "1405/04/18", "1405/04/24", "1405/04/25",
        "1405/04/31"}},
      {"from now on", weekly, "1405/04/18", {"1405/04/18", "1405/04/24", "1405/04/25", "1405/04/31"}},
      // Its three runs left: none before the month, Tasua and Ashura one run on 04/05.
      {"up to the rule's end", limited, "1405/03/29", {"1405/04/05", "1405/04/10", "1405/04/11"}},
      // Runs before the month count too: 03/20, 03/21 and 03/27 are its last.
      {"its end before the month", limited, "1405/03/20", {}},
      {"a month gone", weekly, "1405/05/01", {}},
      {"a cycle from a date ahead",
       shifts,
       "1405/03/20",
       {"1405/04/01", "1405/04/02", "1405/04/06", "1405/04/09", "1405/04/10", "1405/04/13", "1405/04/17", "1405/04/20",
        "1405/04/27", "1405/04/28"}},
      {"a cycle up to its end",
       fiveShifts,
       "1405/03/20",
       {"1405/04/01", "1405/04/02", "1405/04/06", "1405/04/09", "1405/04/10"}},
      {"one time", once, "1405/04/01", {"1405/04/20"}},
      {"one time, past", once, "1405/04/21", {}},
  };
  for (const Case& c : cases) {
    // RunDates lists the occurrences between two dates inclusive, here the whole of Tir, which has
    // 31 days, and none before now.
    EXPECT_EQ(RunDates(c.task, *delivered, At(c.now, "12:00"), "1405/04/01", "1405/04/31"), c.runs) << c.name;
  }
}

// A time the clock skips runs at the first minute after the gap; one it passes twice counts
// once, in its first pass. Tehran kept daylight saving until 1401.
TEST(RepeatRulesDaylightSaving, NewRulesGoByTheInstant) {
  // ScopedEnv sets TZ for this scope, and tzset makes the C library read it again so local-time
  // conversions use Tehran's old daylight-saving rules.
  const test::ScopedEnv tz("TZ", "Asia/Tehran");
  tzset();
  const Holidays builtIn;
  // now is a raw instant in seconds since the epoch, so a case can pick either pass through a
  // repeated hour, which a local date and clock cannot tell apart.
  struct Case {
    const char* name;
    Repeat code;
    RepeatRule repeat;
    const char* dueDate;
    const char* dueTime;
    std::time_t now;
    const char* expected;
  };
  // In the monthly case the 30th is due, and at the second pass of 1401/06/30's 23:00 hour the
  // 23:30 run of that day counts as already come, so the next is 1401/07/30.
  const Case cases[] = {
      // 1401/01/02 00:00-00:59 skipped: 00:30 that Tuesday is still ahead at 1401/01/01 23:59.
      {"a skipped hour, weekly",
       Repeat::Weekly,
       {.weekDays = Bit(wdTuesday)},
       "1400/01/01",
       "00:30",
       1647894540,
       "1401/01/02"},
      {"a skipped hour, nth weekday",
       Repeat::MonthNthWeekday,
       {.nthWeek = 1, .nthWeekday = wdTuesday},
       "1400/01/01",
       "00:30",
       1647894540,
       "1401/01/02"},
      // 1401/06/30 23:00-23:59 twice: at 23:10 in the second pass, 23:30 has come already.
      {"a repeated hour, first pass",
       Repeat::Weekly,
       {.weekDays = Bit(wdWednesday)},
       "1400/01/01",
       "23:30",
       1663786740,
       "1401/06/30"},
      {"a repeated hour, second pass",
       Repeat::Weekly,
       {.weekDays = Bit(wdWednesday)},
       "1400/01/01",
       "23:30",
       1663789200,
       "1401/07/06"},
      {"a repeated hour, monthly",
       Repeat::Monthly,
       {.skipHolidays = true},
       "1400/01/30",
       "23:30",
       1663789200,
       "1401/07/30"},
  };
  for (const Case& c : cases) {
    const NextOccurrence next =
        NextRunDate(c.dueDate, c.dueTime, c.code, c.repeat, builtIn, std::chrono::system_clock::from_time_t(c.now));
    EXPECT_EQ(Answer(next), c.expected) << c.name;
  }
  // Where the skipped minute's run lands: the first minute after the gap.
  EXPECT_EQ(std::chrono::system_clock::to_time_t(*FromSolarMoment({"1401/01/02", "00:30"})), 1647894600);
  tzset();
}

// The brute force: its own calendar, walked day by day.
struct WalkDay {
  int year;
  int month;
  int day;
  int weekday;     // Saturday 0
  int week;        // counts Saturdays since the walk began
  int monthIndex;  // year * 12 + month
  int length;      // of its month
};

// Builds every day from 1400/01/01 to 1410/12/29 in order, 11 years of 365 days plus the two leap
// days, 4017 entries in all, with index 0 being 1400/01/01.
std::vector<WalkDay> WalkCalendar() {
  // The years 1400 to 1410 as Iran keeps them: 1403 and 1408 are leap years; 1400/01/01 was a
  // Sunday.
  const std::set<int> leap{1403, 1408};
  std::vector<WalkDay> days;
  // With Saturday as 0, weekday starts at 1 for the Sunday 1400/01/01.
  int weekday = 1, week = 0;
  for (int year = 1400; year <= 1410; ++year) {
    for (int month = 1; month <= 12; ++month) {
      // The first six months have 31 days, the next five 30, and Esfand 30 in a leap year and 29
      // otherwise.
      const int length = month <= 6 ? 31 : month <= 11 ? 30 : leap.contains(year) ? 30 : 29;
      for (int day = 1; day <= length; ++day) {
        // A Saturday opens a new week before it is stored, so weeks run Saturday to Friday; the
        // first days, from Sunday to Friday, are week 0.
        if (weekday == 0) ++week;
        // monthIndex goes up by one from each month to the next, across years too: 1400/12 is
        // 16812 and 1401/01 is 16813.
        days.push_back({year, month, day, weekday, week, year * 12 + month, length});
        // After Friday, 6, the weekday wraps back to Saturday, 0.
        weekday = (weekday + 1) % 7;
      }
    }
  }
  return days;
}

// Ten characters for yyyy/mm/dd plus the terminator; the zero padding makes the text match the
// dates NextRunDate returns and lets them compare as strings.
std::string Text(const WalkDay& d) {
  char text[11];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d", d.year, d.month, d.day);
  return text;
}

// A randomly generated rule; due is the walk index of its due date, so day counts follow from
// index differences.
struct Generated {
  Repeat code;
  std::size_t due;  // index into the walk
  RepeatRule repeat;
};

// Whether the rule falls on day `i` before any day is moved.
bool Holds(const Generated& g, const std::vector<WalkDay>& days, std::size_t i) {
  const WalkDay& d = days[i];
  const WalkDay& due = days[g.due];
  const RepeatRule& r = g.repeat;
  // An interval of 1 never filters, so alignment is only checked above 1; the generator never
  // makes an interval of 0.
  const bool counted = r.every > 1;
  // This check must come first: it makes every i handled below at least g.due, so each difference
  // taken by aligned is never negative and % gives a plain remainder.
  if (i < g.due) return false;  // nothing runs before the task's date
  // The interval is counted in the rule's own unit from the due date: days, Saturday-first weeks,
  // months by monthIndex or years.
  const auto aligned = [&](int a, int b) { return !counted || (a - b) % r.every == 0; };
  switch (g.code) {
    case Repeat::Daily:
      return aligned(static_cast<int>(i), static_cast<int>(g.due));
    case Repeat::Weekly:
      // Example: due Monday 1405/09/23 on Saturdays and Wednesdays every 2 weeks gives Wednesday
      // 09/25, skips the week of 09/28, then runs Saturday 10/05; the Saturday 09/21 of the due
      // week is before the due date.
      return ((r.weekDays >> d.weekday) & 1) && aligned(d.week, due.week);
    case Repeat::Monthly:
      // The due day is clamped to the month's length, so a 31st runs on a 30-day month's 30th and
      // on Esfand 29 in a common year.
      return d.day == std::min(due.day, d.length) && aligned(d.monthIndex, due.monthIndex);
    case Repeat::MonthLastDay:
      return d.day == d.length && aligned(d.monthIndex, due.monthIndex);
    case Repeat::MonthNthWeekday: {
      // The last week means fewer than seven days follow: in a 29-day month day 23 counts (23 + 7
      // > 29) and day 22 does not; otherwise week n holds days 7n-6 to 7n.
      const bool nth = r.nthWeek == kLastNthWeek ? d.day + 7 > d.length : (d.day - 1) / 7 + 1 == r.nthWeek;
      return d.weekday == r.nthWeekday && nth && aligned(d.monthIndex, due.monthIndex);
    }
    case Repeat::Yearly:
      // Same month and clamped day, so an Esfand 30 due date runs on Esfand 29 in a common year.
      return d.month == due.month && d.day == std::min(due.day, d.length) && aligned(d.year, due.year);
    case Repeat::Cycle:
      // The walk's own count of days since the due date; no interval applies.
      return (r.cycleDays >> ((i - g.due) % static_cast<std::size_t>(r.cycleLength))) & 1;
    default:
      return false;
  }
}

TEST(RepeatRulesBruteForce, NextRunDateAgreesWithAWalkThroughTenYears) {
  // UTC has no daylight saving, so every minute of the walk names exactly one instant.
  const test::ScopedEnv tz("TZ", "UTC");
  tzset();
  const std::vector<WalkDay> days = WalkCalendar();
  // Holidays of our own: the built-in days, three added, one taken off.
  Holidays holidays;
  // Three days are added and 1406/01/13, otherwise a fixed holiday, is taken off.
  ASSERT_TRUE(holidays.Read("1402/04/05 a\n1405/09/23 b\n1405/09/24 c\n-1406/01/13\n").empty());
  // The walk's own copy of the holidays: the fixed yearly days it takes to be built in, plus the
  // file's three, minus the day the file removes.
  std::set<std::string> holidayDates{"1402/04/05", "1405/09/23", "1405/09/24"};
  const auto isHoliday = [&](const WalkDay& d) {
    const bool fixed = (d.month == 1 && (d.day <= 4 || d.day == 12 || d.day == 13)) ||
                       (d.month == 3 && (d.day == 14 || d.day == 15)) || (d.month == 11 && d.day == 22) ||
                       (d.month == 12 && d.day == 29);
    const std::string text = Text(d);
    return text != "1406/01/13" && (fixed || holidayDates.contains(text));
  };

  // A fixed seed gives the same 400 rules on every run, so a failure repeats exactly.
  std::mt19937 random(20240321);
  // uniform_int_distribution includes both ends, so pick(0, 6) can return any of the seven codes.
  const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const std::array<Repeat, 7> codes{Repeat::Daily,        Repeat::Monthly,         Repeat::Yearly, Repeat::Weekly,
                                    Repeat::MonthLastDay, Repeat::MonthNthWeekday, Repeat::Cycle};
  const std::array<const char*, 3> times{"00:00", "09:30", "23:59"};
  const std::size_t firstNow = 31;  // 1400/02/01: runs moved from before the walk are settled
  // Due dates stop 400 days before the walk's end, so each rule has at least that many days of
  // runs after its date.
  const std::size_t lastDue = days.size() - 400;
  int compared = 0;
  for (int n = 0; n < 400; ++n) {
    Generated g{
        codes[static_cast<std::size_t>(pick(0, 6))], static_cast<std::size_t>(pick(0, static_cast<int>(lastDue))), {}};
    // One rule in three gets an interval from 2 to 4; the rest an interval of 1.
    g.repeat.every = pick(0, 2) == 0 ? pick(2, 4) : 1;
    // From 1 to 127 sets at least one of the seven weekday bits.
    g.repeat.weekDays = pick(1, 127);
    g.repeat.nthWeek = pick(1, kLastNthWeek);
    g.repeat.nthWeekday = pick(0, 6);
    // One rule in four gets a working-days value from 1 to 2; the rest run on any day.
    g.repeat.workDays = pick(0, 3) == 0 ? pick(1, 2) : wkAnyDay;
    g.repeat.skipHolidays = pick(0, 2) == 0;
    // Short cycles and long ones, a day or a few of each, up to its last.
    g.repeat.cycleLength = pick(0, 1) == 0 ? pick(2, 9) : pick(10, 60);
    // One to three bits, each below the length; two picks may hit the same bit, leaving fewer days
    // on.
    for (int day = pick(1, 3); day > 0; --day)
      g.repeat.cycleDays |= std::int64_t{1} << pick(0, g.repeat.cycleLength - 1);
    // days.size() stands for no end; one rule in four gets an end date between its due date and
    // the walk's last day.
    std::size_t endIndex = days.size();
    if (pick(0, 3) == 0) {
      endIndex = static_cast<std::size_t>(pick(static_cast<int>(g.due), static_cast<int>(days.size()) - 1));
      g.repeat.endDate = Text(days[endIndex]);
    }
    const char* dueTime = times[static_cast<std::size_t>(pick(0, 2))];

    // The days it runs on: an occurrence on an excluded day waits for the next day that is not.
    const auto excluded = [&](const WalkDay& d) {
      // Only the two named working-day values exclude anything; with wkSaturdayToWednesday,
      // Thursday and Friday are excluded.
      return (g.repeat.workDays == wkSaturdayToWednesday && d.weekday >= wdThursday) ||
             (g.repeat.workDays == wkSaturdayToThursday && d.weekday == wdFriday) ||
             (g.repeat.skipHolidays && isHoliday(d));
    };
    // pending is a single flag, so occurrences falling on a run of excluded days merge into one
    // run on the next day that is not excluded; a Daily rule on working days to Wednesday runs
    // once on Saturday for Thursday, Friday and Saturday.
    std::vector<std::size_t> runs;
    bool pending = false;
    for (std::size_t i = 0; i < days.size(); ++i) {
      // The end date is not applied here; runs after it stay in the list and are turned into
      // "ended" below.
      pending = pending || Holds(g, days, i);
      if (pending && !excluded(days[i])) {
        runs.push_back(i);
        pending = false;
      }
    }

    for (int look = 0; look < 8; ++look) {
      // Each of the 8 looks is a random day from 1400/02/01 up to 60 days before the walk's last
      // day.
      const auto today = static_cast<std::size_t>(pick(static_cast<int>(firstNow), static_cast<int>(days.size()) - 60));
      // Seen at 09:30:30: 09:30 today has begun, 23:59 has not.
      const auto now = *FromSolarMoment({Text(days[today]), "09:30"}) + seconds(30);
      // The zero-padded clocks compare correctly as strings: only 23:59 is still ahead at
      // 09:30:30, while 00:00 and 09:30 have begun.
      const bool todayAhead = std::string(dueTime) > "09:30";
      // "beyond" means the next run lies after the walk's last day, where the walk cannot say what
      // it is.
      std::string expected = "beyond";
      for (const std::size_t run : runs) {
        if (run < today || (run == today && !todayAhead)) continue;
        // The end date's own day still runs, as only a run past endIndex counts as ended.
        expected = run > endIndex ? "ended" : Text(days[run]);
        break;
      }
      // With no run left in the walk and an end date inside it, the rule has ended.
      if (expected == "beyond" && endIndex < days.size()) expected = "ended";
      const NextOccurrence next = NextRunDate(Text(days[g.due]), dueTime, g.code, g.repeat, holidays, now);
      std::string got = Answer(next);
      if (expected == "beyond") {
        // Past the walk NextRunDate must still find a date, later than 1410/12/29, the walk's last
        // day; such looks are not counted as compared.
        EXPECT_TRUE(next.date && *next.date > "1410/12/29") << got;
        continue;
      }
      ++compared;
      // The message lists every field of the generated rule, enough to rebuild a failing case by
      // hand.
      EXPECT_EQ(got, expected) << "rule " << n << ": code " << CodeOf(g.code) << " due " << Text(days[g.due]) << " "
                               << dueTime << " every " << g.repeat.every << " days " << g.repeat.weekDays << " nth "
                               << g.repeat.nthWeek << "/" << g.repeat.nthWeekday << " cycle " << g.repeat.cycleLength
                               << ":" << g.repeat.cycleDays << " work " << g.repeat.workDays << " holidays "
                               << g.repeat.skipHolidays << " end '" << g.repeat.endDate << "' at " << Text(days[today]);
      // HasFailure is true after any failure so far in this test, so both loops stop at the first
      // wrong answer instead of repeating it for every look and rule.
      if (HasFailure()) break;
    }
    if (HasFailure()) break;
  }
  // 400 rules with 8 looks each give 3200 looks; requiring more than 2000 keeps "beyond" and
  // "ended" answers from skipping most of the comparisons.
  EXPECT_GT(compared, 2000);
  tzset();
}

}  // namespace
}  // namespace zorvat
