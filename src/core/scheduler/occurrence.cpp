#include "core/scheduler/occurrence.h"

#include <ctime>

#include "core/calendar/date_strings.h"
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

// Local wall time as a count of seconds, comparable across a change of offset.
std::int64_t WallSeconds(int year, int month, int day, int hour, int minute, int second) {
  using namespace std::chrono;
  const sys_days days{std::chrono::year{year} / month / day};
  return static_cast<std::int64_t>(days.time_since_epoch().count()) * 86400 + hour * 3600 + minute * 60 + second;
}

std::int64_t WallOf(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  return WallSeconds(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

// The instant a local wall time names. A time that comes twice (the clock set back at the end
// of daylight saving) is its first instance; a time the clock skips is the first instant after
// the gap. mktime alone would resolve both by what it was last asked.
std::optional<time_point> LocalToInstant(int year, int month, int day, int hour, int minute) {
  const std::int64_t wall = WallSeconds(year, month, day, hour, minute, 0);
  const auto make = [&](int dst) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_isdst = dst;
    return std::mktime(&fields);
  };
  std::optional<std::time_t> first;
  for (const int dst : {0, 1}) {
    const std::time_t t = make(dst);
    if (WallOf(t) == wall && (!first || t < *first)) first = t;
  }
  if (first) return std::chrono::system_clock::from_time_t(*first);
  // In a gap: the earliest instant whose wall time lies beyond it. No zone moves its clock by
  // a day, so the answer lies within a day of any guess.
  const std::time_t guess = make(-1);
  std::time_t low = guess - 86400, high = guess + 86400;
  if (WallOf(low) >= wall || WallOf(high) <= wall) return std::nullopt;
  while (high - low > 1) {
    const std::time_t middle = low + (high - low) / 2;
    (WallOf(middle) > wall ? high : low) = middle;
  }
  return std::chrono::system_clock::from_time_t(high);
}

std::optional<std::string> NextMonthly(int dueDay, const std::string& dueTime, time_point now, const Ymd& today) {
  if (dueDay < 1 || dueDay > 31) return std::nullopt;
  // Within 12 months every day from 1 to 31 comes round at least once.
  for (int step = 0, index = today.year * 12 + today.month - 1; step <= 12; ++step, ++index) {
    const int year = index / 12, month = index % 12 + 1;
    if (!Exists(year, month, dueDay)) continue;
    const std::string date = FormatSolarDate(year, month, dueDay);
    if (Ahead(date, dueTime, now)) return date;
  }
  return std::nullopt;
}

std::optional<std::string> NextYearly(int dueMonth, int dueDay, const std::string& dueTime, time_point now,
                                      const Ymd& today) {
  if (dueMonth < 1 || dueMonth > 12 || dueDay < 1 || dueDay > 31) return std::nullopt;
  // Esfand 30 comes round at least once in any 6 consecutive years.
  for (int year = today.year; year <= today.year + 8; ++year) {
    if (!Exists(year, dueMonth, dueDay)) continue;
    const std::string date = FormatSolarDate(year, dueMonth, dueDay);
    if (Ahead(date, dueTime, now)) return date;
  }
  return std::nullopt;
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

std::optional<std::string> NextRunDate(const std::string& dueDate, const std::string& dueTime, std::uint8_t schType,
                                       std::chrono::system_clock::time_point now) {
  const std::string todayText = DateToSolarStr(now);
  const auto due = ParseSolar(dueDate);
  const auto today = ParseSolar(todayText);
  if (!due || !today) return std::nullopt;
  switch (schType) {
    case stOnce:
      return Ahead(dueDate, dueTime, now) ? std::optional<std::string>(dueDate) : std::nullopt;
    case stDaily:
      return Ahead(todayText, dueTime, now) ? todayText : IncSolarDay(todayText, 1);
    case stMonthly:
      return NextMonthly(due->day, dueTime, now, *today);
    case stYearly:
      return NextYearly(due->month, due->day, dueTime, now, *today);
    default:
      return std::nullopt;
  }
}

bool WarningDue(std::chrono::system_clock::time_point occurrence, std::chrono::system_clock::time_point now,
                int snoozeSeconds) {
  using std::chrono::seconds;
  if (snoozeSeconds <= 0) return false;
  const auto warned = std::chrono::floor<std::chrono::minutes>(now + seconds(snoozeSeconds));
  return warned == occurrence && occurrence - now >= seconds(1);
}

}  // namespace zorvat
