// Written here: plain day arithmetic keeps ICU out of the engine and of the command line; the
// tests hold it against ICU's Persian calendar day by day.
#include "core/calendar/solar_calendar.h"

#include <array>

namespace zorvat {
namespace {

constexpr std::array<std::array<std::uint16_t, 12>, 2> kMonthDays{{
    {31, 31, 31, 31, 31, 31, 30, 30, 30, 30, 30, 29},
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
}};
constexpr std::array<std::uint16_t, 2> kLeapMonth{12, 2};
constexpr std::array<std::array<std::uint16_t, 13>, 2> kDaysBefore{{
    {0, 31, 62, 93, 124, 155, 186, 216, 246, 276, 306, 336, 365},
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
}};
constexpr std::uint16_t kMaxYear = 9999;

constexpr std::int32_t FloorDiv(std::int32_t a, std::int32_t b) {
  const std::int32_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The 33-year arithmetic rule: year y is leap when (25y + 11) mod 33 < 8. It matches the
// astronomical calendar Iran uses from 1200 to well beyond 1600 AP. Leap years before
// year y (y >= 1) then number floor((8y + 21) / 33), the identity everything below rests on.
constexpr bool SolarLeap(std::int32_t year) {
  const std::int32_t r = (25 * year + 11) % 33;
  return (r < 0 ? r + 33 : r) < 8;
}
constexpr std::int32_t SolarDaysBeforeYear(std::int32_t year) {
  return 365 * (year - 1) + FloorDiv(8 * year + 21, 33);
}

constexpr bool GregorianLeap(std::int32_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Days from 1970-01-01 to a proleptic Gregorian date (the era-based method: 400-year eras
// starting on 1 March, so the leap day ends each era year).
constexpr std::int32_t CivilToDays(std::int32_t y, std::int32_t m, std::int32_t d) {
  y -= m <= 2 ? 1 : 0;
  const std::int32_t era = FloorDiv(y, 400);
  const std::int32_t yoe = y - era * 400;
  const std::int32_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int32_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The arithmetic calendar begins on 21 March 622 of the proleptic Gregorian calendar.
constexpr std::int32_t kSolarEpoch = CivilToDays(622, 3, 21);
static_assert(kSolarEpoch + SolarDaysBeforeYear(1390) == CivilToDays(2011, 3, 21));

std::size_t Row(CalendarKind calendar) { return calendar == ckSolar ? 0 : 1; }

}  // namespace

bool IsLeapYear(CalendarKind calendar, std::uint16_t year) {
  return calendar == ckSolar ? SolarLeap(year) : GregorianLeap(year);
}

std::uint16_t DaysInMonth(CalendarKind calendar, std::uint16_t year, std::uint16_t month) {
  if (year == 0 || month < 1 || month > 12) return 0;
  const std::size_t row = Row(calendar);
  const bool extra = month == kLeapMonth[row] && IsLeapYear(calendar, year);
  return static_cast<std::uint16_t>(kMonthDays[row][month - 1] + (extra ? 1 : 0));
}

bool IsValidDate(CalendarKind calendar, std::uint16_t year, std::uint16_t month, std::uint16_t day) {
  return year >= 1 && year <= kMaxYear && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(calendar, year, month);
}

std::uint16_t DayOfYear(CalendarKind calendar, std::uint16_t year, std::uint16_t month, std::uint16_t day) {
  if (!IsValidDate(calendar, year, month, day)) return 0;
  const std::size_t row = Row(calendar);
  const bool extra = month > kLeapMonth[row] && IsLeapYear(calendar, year);
  return static_cast<std::uint16_t>(kDaysBefore[row][month - 1] + day + (extra ? 1 : 0));
}

bool DayOfYearToDate(CalendarKind calendar, std::uint16_t dayNumber, std::uint16_t year,
                     std::uint16_t& month, std::uint16_t& day) {
  const std::size_t row = Row(calendar);
  const bool leap = IsLeapYear(calendar, year);
  month = 0;
  day = 0;
  std::uint16_t extra = 0;
  for (std::uint16_t i = 2; i <= 13; ++i) {
    if (i > kLeapMonth[row] && leap) extra = 1;
    if (dayNumber <= kDaysBefore[row][i - 1] + extra) {
      month = static_cast<std::uint16_t>(i - 1);
      if (month <= kLeapMonth[row]) extra = 0;
      day = static_cast<std::uint16_t>(dayNumber - (kDaysBefore[row][month - 1] + extra));
      break;
    }
  }
  return IsValidDate(calendar, year, month, day);
}

std::int32_t GregorianToDays(std::int32_t year, std::uint16_t month, std::uint16_t day) {
  return CivilToDays(year, month, day);
}

std::int32_t SolarToDays(std::int32_t year, std::uint16_t month, std::uint16_t day) {
  // Months 1-6 have 31 days and 7-11 have 30, so the days before a month need no table.
  const std::int32_t before = month <= 7 ? 31 * (month - 1) : 30 * (month - 1) + 6;
  return kSolarEpoch + SolarDaysBeforeYear(year) + before + day - 1;
}

YearMonthDay DaysToGregorian(std::int32_t days) {
  const std::int32_t z = days + 719468;
  const std::int32_t era = FloorDiv(z, 146097);
  const std::int32_t doe = z - era * 146097;
  const std::int32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int32_t mp = (5 * doy + 2) / 153;
  const std::int32_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int32_t m = mp < 10 ? mp + 3 : mp - 9;
  const std::int32_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return {y, static_cast<std::uint16_t>(m), static_cast<std::uint16_t>(d)};
}

YearMonthDay DaysToSolar(std::int32_t days) {
  const std::int32_t sinceEpoch = days - kSolarEpoch;
  // 12053 days make 33 years; this estimate is exact for the 33-year rule, and the check
  // below only guards it.
  std::int32_t year = FloorDiv(33 * sinceEpoch + 3, 12053) + 1;
  std::int32_t doy = sinceEpoch - SolarDaysBeforeYear(year);  // 0-based
  if (doy < 0) doy = sinceEpoch - SolarDaysBeforeYear(--year);
  if (doy >= (SolarLeap(year) ? 366 : 365)) doy = sinceEpoch - SolarDaysBeforeYear(++year);
  const std::int32_t month = doy < 186 ? doy / 31 + 1 : (doy - 186) / 30 + 7;
  const std::int32_t day = doy < 186 ? doy % 31 + 1 : (doy - 186) % 30 + 1;
  return {year, static_cast<std::uint16_t>(month), static_cast<std::uint16_t>(day)};
}

bool GregorianToSolar(std::uint16_t& year, std::uint16_t& month, std::uint16_t& day) {
  if (!IsValidDate(ckGregorian, year, month, day)) return false;
  const YearMonthDay solar = DaysToSolar(CivilToDays(year, month, day));
  if (solar.year < 1) return false;
  year = static_cast<std::uint16_t>(solar.year);
  month = solar.month;
  day = solar.day;
  return true;  // Gregorian 9999 is solar 9378: always a valid solar year
}

bool SolarToGregorian(std::uint16_t& year, std::uint16_t& month, std::uint16_t& day) {
  if (!IsValidDate(ckSolar, year, month, day)) return false;
  const YearMonthDay gregorian = DaysToGregorian(SolarToDays(year, month, day));
  year = static_cast<std::uint16_t>(gregorian.year);
  month = gregorian.month;
  day = gregorian.day;
  return gregorian.year <= kMaxYear;  // solar 9378/10/11 on lies past Gregorian 9999
}

}  // namespace zorvat
