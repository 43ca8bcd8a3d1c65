/*
 * Converts between instants and the task table's solar date and clock strings, and works out a
 * task's next due date and its warning minute. FromSolarMoment checks the strings' form and ranges
 * and leaves daylight-saving placement to LocalToInstant. NextRunDate compares candidate dates by
 * that instant, through Ahead, rather than by their text. Monthly and yearly rules step forward
 * through candidate dates and skip those the calendar lacks. Every function takes now as an
 * argument instead of reading a clock.
 */
#include "core/scheduler/occurrence.h"

#include "core/calendar/date_strings.h"
#include "core/calendar/local_time.h"
#include "core/calendar/solar_calendar.h"

namespace zorvat {
namespace {

// Reads exactly len decimal digits from pos, so a sign, a space or a read past the end gives
// nullopt. Callers read at most four digits, so the int cannot overflow.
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
  // Only the form yyyy/mm/dd passes. Ranges are not checked here, so 1403/13/40 parses and is left
  // to Exists or SolarToGregorian.
  if (date.size() != 10 || date[4] != '/' || date[7] != '/') return std::nullopt;
  const auto y = Number(date, 0, 4), m = Number(date, 5, 2), d = Number(date, 8, 2);
  if (!y || !m || !d) return std::nullopt;
  return Ymd{*y, *m, *d};
}

bool Exists(int year, int month, int day) {
  // The year bound keeps the year within what the uint16_t cast carries.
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
    // A date the year lacks is skipped, not moved to a nearby day.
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
  // Parsing comes before the size and colon checks, so "07:3" already fails in Number, which would
  // read past its end.
  const auto hour = Number(moment.clock, 0, 2), minute = Number(moment.clock, 3, 2);
  if (!solar || !hour || !minute || moment.clock.size() != 5 || moment.clock[2] != ':' || *hour > 23 || *minute > 59) {
    return std::nullopt;
  }
  auto y = static_cast<std::uint16_t>(solar->year), m = static_cast<std::uint16_t>(solar->month),
       d = static_cast<std::uint16_t>(solar->day);
  // A date SolarToGregorian refuses names no moment.
  if (!SolarToGregorian(y, m, d)) return std::nullopt;
  return LocalToInstant(y, m, d, *hour, *minute);
}

std::optional<std::string> NextRunDate(const std::string& dueDate, const std::string& dueTime, std::uint8_t schType,
                                       std::chrono::system_clock::time_point now) {
  const std::string todayText = DateToSolarStr(now);
  const auto due = ParseSolar(dueDate);
  const auto today = ParseSolar(todayText);
  // An unparseable dueDate gives nullopt for every repeat type, daily included, although daily
  // uses only dueTime.
  if (!due || !today) return std::nullopt;
  switch (schType) {
    case stOnce:
      return Ahead(dueDate, dueTime, now) ? std::optional<std::string>(dueDate) : std::nullopt;
    case stDaily:
      // Today if its minute is still ahead, otherwise tomorrow: due at 08:00 and seen at 09:15,
      // the task runs the next day.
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
  // A lead of zero or less means no warning.
  if (snoozeSeconds <= 0) return false;
  // With a 30-second lead and an occurrence at 10:00:00, now from 09:59:30 on floors to 10:00.
  // Once less than a second remains, the second check turns it down.
  const auto warned = std::chrono::floor<std::chrono::minutes>(now + seconds(snoozeSeconds));
  return warned == occurrence && occurrence - now >= seconds(1);
}

}  // namespace zorvat
