#include "core/task/occurrence.h"

#include <algorithm>

#include "core/calendar/date_strings.h"
#include "core/calendar/local_time.h"
#include "core/calendar/solar_calendar.h"

namespace zorvat {
namespace {

std::optional<int> Number(const std::string& text, std::size_t pos, std::size_t len) {
  if (pos + len > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = pos; i < pos + len; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

struct Ymd {
  int year;
  int month;
  int day;
};

std::optional<Ymd> ParseSolar(const std::string& date) {
  if (date.size() != 10 || date[4] != '/' || date[7] != '/') return std::nullopt;
  const auto y = Number(date, 0, 4), m = Number(date, 5, 2), d = Number(date, 8, 2);
  if (!y || !m || !d) return std::nullopt;
  return Ymd{*y, *m, *d};
}

bool Exists(int year, int month, int day) {
  return year >= 1 && year <= 9999 &&
         IsValidDate(ckSolar, static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month),
                     static_cast<std::uint16_t>(day));
}

using time_point = std::chrono::system_clock::time_point;

// Whether the minute of the occurrence on `date` at `dueTime` has not begun at `now`. The
// instant decides, not the clock text, so a repeated or skipped local hour counts as the
// warning and the wake timer count it.
bool Ahead(const std::string& date, const std::string& dueTime, time_point now) {
  const auto moment = FromSolarMoment({date, dueTime});
  return moment && *moment > now;
}

// Days since 1970-01-01, the axis the rules count on.
using Day = std::int64_t;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
std::int64_t Mod(std::int64_t a, std::int64_t b) { return a - FloorDiv(a, b) * b; }

// 1970-01-01 was a Thursday; the solar week starts on Saturday.
int Weekday(Day day) { return static_cast<int>(Mod(day + wdThursday, 7)); }
std::int64_t Week(Day day) { return FloorDiv(day + wdThursday, 7); }
Day FirstDayOfWeek(std::int64_t week) { return week * 7 - wdThursday; }

Day ToDay(int year, int month, int day) {
  return SolarToDays(year, static_cast<std::uint16_t>(month), static_cast<std::uint16_t>(day));
}

int MonthLength(int year, int month) {
  return DaysInMonth(ckSolar, static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month));
}

constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;
// No run of excluded days is longer: a rule whose every day is excluded never occurs.
constexpr int kLongestExclusion = 400;
constexpr std::int32_t kAllWeekDays = 0x7f;

// A repeating rule with its due date read.
struct Rule {
  Repeat code;
  const RepeatRule& repeat;
  Ymd due;
  Day dueDay;
};

bool Valid(const Rule& rule) {
  const RepeatRule& r = rule.repeat;
  // A cycle's interval is its length.
  if (r.every < 1 && rule.code != Repeat::Cycle) return false;
  if (rule.due.month < 1 || rule.due.month > 12 || rule.due.day < 1 || rule.due.day > 31) return false;
  if (rule.due.year < kFirstYear || rule.due.year > kLastYear) return false;
  if (r.workDays < wkAnyDay || r.workDays > wkSaturdayToThursday) return false;
  switch (rule.code) {
    case Repeat::Daily:
    case Repeat::Monthly:
    case Repeat::Yearly:
    case Repeat::MonthLastDay:
      return true;
    case Repeat::Weekly:
      return (r.weekDays & kAllWeekDays) != 0;
    case Repeat::MonthNthWeekday:
      return r.nthWeek >= 1 && r.nthWeek <= kLastNthWeek && r.nthWeekday >= wdSaturday && r.nthWeekday <= wdFriday;
    case Repeat::Cycle:
      return CycleFaultOf(r.cycleLength, r.cycleDays) == CycleFault::None;
    default:
      return false;
  }
}

// The day of a monthly or yearly rule in a month, a day the month lacks being its last.
std::optional<Day> DayInMonth(const Rule& rule, int year, int month) {
  if (year < kFirstYear || year > kLastYear) return std::nullopt;
  const int length = MonthLength(year, month);
  switch (rule.code) {
    case Repeat::Monthly:
    case Repeat::Yearly:
      return ToDay(year, month, std::min(rule.due.day, length));
    case Repeat::MonthLastDay:
      return ToDay(year, month, length);
    case Repeat::MonthNthWeekday: {
      const int weekday = rule.repeat.nthWeekday;
      if (rule.repeat.nthWeek == kLastNthWeek) {
        const Day last = ToDay(year, month, length);
        return last - Mod(Weekday(last) - weekday, 7);
      }
      const Day first = ToDay(year, month, 1);
      return first + Mod(weekday - Weekday(first), 7) + 7 * (rule.repeat.nthWeek - 1);
    }
    default:
      return std::nullopt;
  }
}

// The first occurrence of the rule on or after `from`, before any day is moved.
std::optional<Day> NextBase(const Rule& rule, Day from) {
  if (rule.code == Repeat::Cycle) {
    // The due date is the first day of the first cycle; a cycle holds one of the days.
    const std::int64_t length = rule.repeat.cycleLength;
    for (Day day = from; day < from + length; ++day) {
      if ((rule.repeat.cycleDays >> Mod(day - rule.dueDay, length)) & 1) return day;
    }
    return std::nullopt;
  }
  const std::int64_t every = rule.repeat.every;
  const bool fromDue = every > 1;
  if (fromDue) from = std::max(from, rule.dueDay);
  switch (rule.code) {
    case Repeat::Daily:
      return rule.dueDay + (fromDue ? FloorDiv(from - rule.dueDay + every - 1, every) * every : from - rule.dueDay);
    case Repeat::Weekly: {
      const std::int64_t dueWeek = Week(rule.dueDay);
      // An aligned week holds one of the days, or the next aligned week does.
      for (Day day = from, steps = 0; steps < 32; ++steps) {
        const std::int64_t off = Mod(Week(day) - dueWeek, every);
        if (off != 0) {
          day = FirstDayOfWeek(Week(day) + every - off);
          continue;
        }
        if ((rule.repeat.weekDays >> Weekday(day)) & 1) return day;
        ++day;
      }
      return std::nullopt;
    }
    case Repeat::Monthly:
    case Repeat::MonthLastDay:
    case Repeat::MonthNthWeekday:
    case Repeat::Yearly: {
      const bool yearly = rule.code == Repeat::Yearly;
      const YearMonthDay start = DaysToSolar(static_cast<std::int32_t>(from));
      const std::int64_t dueIndex = yearly ? rule.due.year : rule.due.year * 12 + rule.due.month - 1;
      std::int64_t index = yearly ? start.year : start.year * 12 + start.month - 1;
      index += Mod(dueIndex - index, every);
      // This period's day may lie before `from` (or before the due date): then the next one.
      for (int tries = 0; tries < 3; ++tries, index += every) {
        if (index > std::int64_t{kLastYear} * 12) return std::nullopt;
        const int year = static_cast<int>(yearly ? index : index / 12);
        const int month = yearly ? rule.due.month : static_cast<int>(index % 12) + 1;
        const auto day = DayInMonth(rule, year, month);
        if (!day) return std::nullopt;
        if (*day >= from) return day;
      }
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

class Exclusions {
 public:
  Exclusions(const RepeatRule& repeat, const Holidays& holidays) : repeat_(repeat), holidays_(holidays) {}

  bool Excluded(Day day) const {
    const int weekday = Weekday(day);
    if (repeat_.workDays == wkSaturdayToWednesday && (weekday == wdThursday || weekday == wdFriday)) return true;
    if (repeat_.workDays == wkSaturdayToThursday && weekday == wdFriday) return true;
    if (!repeat_.skipHolidays) return false;
    const YearMonthDay date = DaysToSolar(static_cast<std::int32_t>(day));
    return holidays_.IsHoliday(date.year, date.month, date.day);
  }
  // The first day from `day` on that is not excluded.
  std::optional<Day> Allowed(Day day) const {
    for (int step = 0; step < kLongestExclusion; ++step, ++day) {
      if (!Excluded(day)) return day;
    }
    return std::nullopt;
  }
  // The first day of the run of excluded days that ends just before `day`: occurrences from
  // there on move to `day` or later.
  Day RunStart(Day day) const {
    for (int step = 0; step < kLongestExclusion && Excluded(day - 1); ++step) --day;
    return day;
  }

 private:
  const RepeatRule& repeat_;
  const Holidays& holidays_;
};

// The local solar date of `now`.
std::optional<Ymd> LocalSolarDate(time_point now) {
  const std::int64_t wall = ReadLocal(std::chrono::system_clock::to_time_t(now)).wall;
  const YearMonthDay date = DaysToSolar(static_cast<std::int32_t>(FloorDiv(wall, 86400)));
  if (date.year < 1 || date.year > 9999) return std::nullopt;
  return Ymd{date.year, date.month, date.day};
}

std::string DayText(Day day) {
  const YearMonthDay date = DaysToSolar(static_cast<std::int32_t>(day));
  return FormatSolarDate(static_cast<std::uint32_t>(date.year), date.month, date.day);
}

}  // namespace

SolarMoment ToSolarMoment(std::chrono::system_clock::time_point moment) {
  return {DateToSolarStr(moment), TimeToClockStr(moment)};
}

std::optional<std::chrono::system_clock::time_point> FromSolarMoment(const SolarMoment& moment) {
  const auto solar = ParseSolar(moment.date);
  const auto hour = Number(moment.clock, 0, 2), minute = Number(moment.clock, 3, 2);
  if (!solar || !hour || !minute || moment.clock.size() != 5 || moment.clock[2] != ':' || *hour > 23 || *minute > 59) {
    return std::nullopt;
  }
  auto y = static_cast<std::uint16_t>(solar->year), m = static_cast<std::uint16_t>(solar->month),
       d = static_cast<std::uint16_t>(solar->day);
  if (!SolarToGregorian(y, m, d)) return std::nullopt;
  return LocalToInstant(y, m, d, *hour, *minute);
}

NextOccurrence NextRunDate(const std::string& dueDate, const std::string& dueTime, Repeat kind,
                           const RepeatRule& repeat, const Holidays& holidays,
                           std::chrono::system_clock::time_point now) {
  const auto due = ParseSolar(dueDate);
  const std::optional<Ymd> today = LocalSolarDate(now);
  if (!due || !today) return {};
  if (kind == Repeat::Once) return {Ahead(dueDate, dueTime, now) ? std::optional(dueDate) : std::nullopt, false};
  const Rule rule{kind, repeat, *due, ToDay(due->year, due->month, std::min(due->day, 31))};
  if (!Valid(rule)) return {};
  std::optional<Day> endDay;
  if (!repeat.endDate.empty()) {
    const auto end = ParseSolar(repeat.endDate);
    if (!end || !Exists(end->year, end->month, end->day)) return {};
    endDay = ToDay(end->year, end->month, end->day);
  }
  if (repeat.endTimes > 0 && repeat.runCount >= repeat.endTimes) return {std::nullopt, true};
  const Exclusions exclusions(repeat, holidays);
  // The task's date is its first day: a rule counted from today runs from then on, never
  // before it.
  const Day from = std::max(exclusions.RunStart(ToDay(today->year, today->month, today->day)), rule.dueDay);
  std::optional<Day> base = NextBase(rule, from);
  // Each round moves a day on at least; only a time today's clock has passed takes a second.
  for (int round = 0; round < 8 && base; ++round) {
    const std::optional<Day> day = exclusions.Allowed(*base);
    if (!day) return {};
    if (endDay && *day > *endDay) return {std::nullopt, true};
    std::string date = DayText(*day);
    if (Ahead(date, dueTime, now)) return {std::move(date), false};
    base = NextBase(rule, *day + 1);
  }
  return {};
}

std::optional<std::string> NextRunDate(const std::string& dueDate, const std::string& dueTime, Repeat kind,
                                       std::chrono::system_clock::time_point now) {
  static const Holidays builtIn;
  return NextRunDate(dueDate, dueTime, kind, RepeatRule{}, builtIn, now).date;
}

std::vector<std::string> RunDates(const Task& task, const Holidays& holidays, std::chrono::system_clock::time_point now,
                                  const std::string& firstDate, const std::string& lastDate) {
  constexpr int kLongestWalk = 4000;
  std::vector<std::string> dates;
  RepeatRule rule = task.rule;
  for (int step = 0; step < kLongestWalk; ++step) {
    const NextOccurrence next = NextRunDate(task.dueDate, task.dueTime, task.repeat, rule, holidays, now);
    if (!next.date || *next.date > lastDate) break;
    if (*next.date >= firstDate) dates.push_back(*next.date);
    const auto moment = FromSolarMoment({*next.date, task.dueTime});
    if (!moment || task.repeat == Repeat::Once) break;
    // Within the minute of the run, so the next occurrence is the one after it.
    now = *moment;
    ++rule.runCount;
  }
  return dates;
}

bool WarningDue(std::chrono::system_clock::time_point occurrence, std::chrono::system_clock::time_point now,
                int warningLeadSeconds) {
  if (warningLeadSeconds <= 0) return false;
  return now >= occurrence - std::chrono::seconds(warningLeadSeconds) && now < occurrence + std::chrono::minutes(1);
}

}  // namespace zorvat
