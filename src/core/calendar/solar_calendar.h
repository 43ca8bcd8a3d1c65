#pragma once
// Numeric calendar core: the Solar Hijri calendar as Iran keeps it and the proleptic
// Gregorian calendar, with exact conversion between them.

#include <cstdint>

namespace zorvat {

enum CalendarKind : std::uint8_t { ckSolar = 0, ckGregorian = 1 };

bool IsLeapYear(CalendarKind calendar, std::uint16_t year);
// 0 for year 0 or a month outside 1..12.
std::uint16_t DaysInMonth(CalendarKind calendar, std::uint16_t year, std::uint16_t month);
bool IsValidDate(CalendarKind calendar, std::uint16_t year, std::uint16_t month, std::uint16_t day);
// 1 for the first day of the year; 0 for an invalid date.
std::uint16_t DayOfYear(CalendarKind calendar, std::uint16_t year, std::uint16_t month, std::uint16_t day);
// Month and day of ordinal day `dayNumber` of `year`; true when they form a valid date.
bool DayOfYearToDate(CalendarKind calendar, std::uint16_t dayNumber, std::uint16_t year,
                     std::uint16_t& month, std::uint16_t& day);

// Both convert in place. An invalid input date returns false and changes nothing; otherwise
// the converted date replaces the input and the result tells whether it is a valid date of
// the target calendar (years 1 to 9999). A Gregorian date before the first solar year has no
// solar counterpart: false, unchanged.
bool GregorianToSolar(std::uint16_t& year, std::uint16_t& month, std::uint16_t& day);
bool SolarToGregorian(std::uint16_t& year, std::uint16_t& month, std::uint16_t& day);

// Days since 1970-01-01 (negative before), the common axis of both calendars. The inputs are
// taken as they are; callers pass valid dates.
std::int32_t GregorianToDays(std::int32_t year, std::uint16_t month, std::uint16_t day);
std::int32_t SolarToDays(std::int32_t year, std::uint16_t month, std::uint16_t day);

struct YearMonthDay {
  std::int32_t year;
  std::uint16_t month;
  std::uint16_t day;
};
YearMonthDay DaysToGregorian(std::int32_t days);
YearMonthDay DaysToSolar(std::int32_t days);

}  // namespace zorvat
