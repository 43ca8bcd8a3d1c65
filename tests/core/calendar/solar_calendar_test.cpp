/*
 * Checks the conversions between the Gregorian and the solar calendar. It covers fixed known days
 * in both directions, leap years, month lengths and validity, ordinal days, and what a failure
 * leaves in the arguments. A round trip runs over every solar day of years 1 to 9377 against the
 * running day count, and each day from 1200 to 1600 is compared with ICU's Persian calendar. The
 * converters rewrite their three arguments in place and return whether the result is valid.
 */
#include "core/calendar/solar_calendar.h"

#include <gtest/gtest.h>
#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>

namespace zorvat {
namespace {

// One day written in both calendars: the Gregorian year, month and day, then the solar ones.
struct DatePair {
  std::uint16_t gy, gm, gd;
  std::uint16_t sy, sm, sd;
};

// Known days, among them the ones where the older 128-year rule went wrong (from 1403 on).
constexpr DatePair kKnownDays[] = {
    {2011, 3, 21, 1390, 1, 1},   {2012, 3, 19, 1390, 12, 29}, {2012, 3, 20, 1391, 1, 1},
    {2013, 3, 20, 1391, 12, 30}, {2013, 3, 21, 1392, 1, 1},   {1979, 2, 11, 1357, 11, 22},
    {2024, 12, 31, 1403, 10, 11}, {2025, 1, 1, 1403, 10, 12}, {2025, 3, 20, 1403, 12, 30},
    {2025, 3, 21, 1404, 1, 1},   {2026, 3, 20, 1404, 12, 29}, {2026, 3, 21, 1405, 1, 1},
    {2026, 12, 12, 1405, 9, 21}, {1821, 3, 21, 1200, 1, 1},   {2000, 2, 29, 1378, 12, 10},
};

TEST(SolarCalendar, ConvertsKnownDaysBothWays) {
  for (const auto& d : kKnownDays) {
    std::uint16_t y = d.gy, m = d.gm, day = d.gd;
    // The three variables are overwritten with the solar date and then converted back in place, so
    // the second check proves the round trip.
    EXPECT_TRUE(GregorianToSolar(y, m, day));
    EXPECT_EQ((std::array{y, m, day}), (std::array{d.sy, d.sm, d.sd})) << d.gy << "-" << d.gm << "-" << d.gd;
    EXPECT_TRUE(SolarToGregorian(y, m, day));
    EXPECT_EQ((std::array{y, m, day}), (std::array{d.gy, d.gm, d.gd})) << d.sy << "/" << d.sm << "/" << d.sd;
  }
}

TEST(SolarCalendar, LeapYears) {
  // In the listed years, leap years come four years apart except from 1403 to 1408, which is five.
  const std::pair<std::uint16_t, bool> solar[] = {{1391, true},  {1395, true},  {1399, true},  {1403, true},
                                                  {1404, false}, {1408, true},  {1412, true},  {1390, false},
                                                  {1400, false}, {1402, false}, {1407, false}, {1436, true}};
  for (const auto& [year, leap] : solar) EXPECT_EQ(IsLeapYear(ckSolar, year), leap) << year;
  const std::pair<std::uint16_t, bool> gregorian[] = {{1900, false}, {2000, true}, {2024, true}, {2023, false}};
  for (const auto& [year, leap] : gregorian) EXPECT_EQ(IsLeapYear(ckGregorian, year), leap) << year;
}

TEST(SolarCalendar, MonthLengthsAndValidity) {
  // The first six solar months have 31 days, the next five have 30, and the last has 29, or 30 in
  // a leap year; a year or month out of range gives 0 rather than failing.
  EXPECT_EQ(DaysInMonth(ckSolar, 1390, 1), 31);
  EXPECT_EQ(DaysInMonth(ckSolar, 1390, 7), 30);
  EXPECT_EQ(DaysInMonth(ckSolar, 1390, 12), 29);
  EXPECT_EQ(DaysInMonth(ckSolar, 1391, 12), 30);
  EXPECT_EQ(DaysInMonth(ckGregorian, 2024, 2), 29);
  EXPECT_EQ(DaysInMonth(ckSolar, 0, 1), 0);
  EXPECT_EQ(DaysInMonth(ckSolar, 1390, 0), 0);
  EXPECT_EQ(DaysInMonth(ckSolar, 1390, 13), 0);

  EXPECT_FALSE(IsValidDate(ckSolar, 1390, 12, 30));
  EXPECT_TRUE(IsValidDate(ckSolar, 1391, 12, 30));
  // Year 10000 is out of range, while 9999/12/29 is valid even though its conversion runs past
  // Gregorian 9999.
  EXPECT_FALSE(IsValidDate(ckSolar, 10000, 1, 1));
  EXPECT_FALSE(IsValidDate(ckSolar, 1390, 1, 0));
  EXPECT_TRUE(IsValidDate(ckSolar, 9999, 12, 29));
}

TEST(SolarCalendar, OrdinalDays) {
  EXPECT_EQ(DayOfYear(ckSolar, 1391, 12, 30), 366);
  // Six 31-day months come before month 7, so its first day is 6 × 31 + 1 = 187; likewise 2024/3/1
  // is 31 + 29 + 1 = 61.
  EXPECT_EQ(DayOfYear(ckSolar, 1390, 7, 1), 187);
  EXPECT_EQ(DayOfYear(ckSolar, 1390, 12, 30), 0);
  EXPECT_EQ(DayOfYear(ckGregorian, 2024, 3, 1), 61);

  std::uint16_t month = 9, day = 9;
  // A failed lookup sets month and day to 0 instead of leaving the 9s in place; 1390 has only 365
  // days.
  EXPECT_FALSE(DayOfYearToDate(ckSolar, 366, 1390, month, day));
  EXPECT_EQ(month, 0);
  EXPECT_EQ(day, 0);
  EXPECT_FALSE(DayOfYearToDate(ckSolar, 0, 1390, month, day));
  EXPECT_EQ(day, 0);
  EXPECT_TRUE(DayOfYearToDate(ckSolar, 366, 1391, month, day));
  EXPECT_EQ(month, 12);
  EXPECT_EQ(day, 30);
  EXPECT_TRUE(DayOfYearToDate(ckGregorian, 60, 2024, month, day));
  EXPECT_EQ(month, 2);
  EXPECT_EQ(day, 29);
  // Every ordinal day of a leap and a common year of both calendars maps back to itself.
  for (const auto& [calendar, year] : {std::pair{ckSolar, std::uint16_t{1403}}, std::pair{ckSolar, std::uint16_t{1404}},
                                       std::pair{ckGregorian, std::uint16_t{2024}},
                                       std::pair{ckGregorian, std::uint16_t{2025}}}) {
    const int length = IsLeapYear(calendar, year) ? 366 : 365;
    for (int n = 1; n <= length; ++n) {
      // The reverse lookup of each ordinal must give back that same ordinal, which covers every
      // month boundary and the leap day.
      ASSERT_TRUE(DayOfYearToDate(calendar, static_cast<std::uint16_t>(n), year, month, day));
      ASSERT_EQ(DayOfYear(calendar, year, month, day), n);
    }
  }
}

TEST(SolarCalendar, InvalidInputLeavesValuesUnchanged) {
  std::uint16_t y = 2023, m = 2, d = 29;
  // Invalid input returns false and leaves all three values as they were.
  EXPECT_FALSE(GregorianToSolar(y, m, d));
  EXPECT_EQ((std::array{y, m, d}), (std::array<std::uint16_t, 3>{2023, 2, 29}));
  y = 1390, m = 12, d = 30;
  EXPECT_FALSE(SolarToGregorian(y, m, d));
  EXPECT_EQ((std::array{y, m, d}), (std::array<std::uint16_t, 3>{1390, 12, 30}));
  // Before 1 Farvardin 1 there is no solar date.
  y = 600, m = 1, d = 1;
  EXPECT_FALSE(GregorianToSolar(y, m, d));
  EXPECT_EQ(y, 600);
  // Late solar years lie beyond Gregorian 9999: converted, but reported as invalid.
  y = 9999, m = 12, d = 29;
  EXPECT_FALSE(SolarToGregorian(y, m, d));
  EXPECT_GT(y, 9999);
}

TEST(SolarCalendar, ConversionsAreInverseOverTheWholeRange) {
  // Every solar date of years 1 to 9377 (9378 runs past Gregorian 9999).
  std::int32_t days = SolarToDays(1, 1, 1);
  for (std::uint16_t year = 1; year <= 9377; ++year) {
    for (std::uint16_t month = 1; month <= 12; ++month) {
      for (std::uint16_t day = 1; day <= DaysInMonth(ckSolar, year, month); ++day, ++days) {
        std::uint16_t y = year, m = month, d = day;
        ASSERT_TRUE(SolarToGregorian(y, m, d)) << year << "/" << month << "/" << day;
        const YearMonthDay g = DaysToGregorian(days);
        ASSERT_EQ((std::array<std::int32_t, 3>{y, m, d}), (std::array<std::int32_t, 3>{g.year, g.month, g.day}));
        ASSERT_TRUE(GregorianToSolar(y, m, d));
        ASSERT_EQ((std::array{y, m, d}), (std::array{year, month, day}));
      }
    }
  }
}

// ICU's Persian calendar is an independent implementation of the same calendar.
TEST(SolarCalendar, AgreesWithIcuOnEveryDayFrom1200To1600) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> persian(
      icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(), icu::Locale("fa_IR@calendar=persian"), status));
  ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);

  const std::int32_t first = SolarToDays(1200, 1, 1);
  const std::int32_t last = SolarToDays(1601, 1, 1) - 1;
  for (std::int32_t days = first; days <= last; ++days) {
    // The day count is treated as days since the Unix epoch, the origin of ICU's millisecond
    // UDate.
    persian->setTime(static_cast<UDate>(days) * 86400000.0, status);
    // The extended year avoids era handling, and UCAL_MONTH counts from 0, hence the + 1.
    const auto icuYear = static_cast<std::uint16_t>(persian->get(UCAL_EXTENDED_YEAR, status));
    const auto icuMonth = static_cast<std::uint16_t>(persian->get(UCAL_MONTH, status) + 1);
    const auto icuDay = static_cast<std::uint16_t>(persian->get(UCAL_DATE, status));
    // Once status holds an error, later ICU calls keep failing, so one check after the three reads
    // covers them all.
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);

    const YearMonthDay g = DaysToGregorian(days);
    std::uint16_t y = static_cast<std::uint16_t>(g.year), m = g.month, d = g.day;
    ASSERT_TRUE(GregorianToSolar(y, m, d));
    ASSERT_EQ((std::array{y, m, d}), (std::array{icuYear, icuMonth, icuDay}))
        << "Gregorian " << g.year << "-" << g.month << "-" << g.day;
    ASSERT_TRUE(SolarToGregorian(y, m, d));
    ASSERT_EQ((std::array<std::int32_t, 3>{y, m, d}), (std::array<std::int32_t, 3>{g.year, g.month, g.day}));
  }
}

}  // namespace
}  // namespace zorvat
