/*
 * Checks the solar calendar string helpers: converting solar text dates to and from Gregorian
 * dates, stepping by days, months and years, checking and normalizing typed dates and clocks, and
 * the month and weekday name tables. Each test calls the helpers directly with fixed inputs. It
 * compares the result with a literal string or expects a ConvertError. The tests share no state.
 * Only the local-time test changes process state, the TZ variable, and it puts TZ back before it
 * ends.
 */
#include "core/calendar/date_strings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "core/error.h"

namespace zorvat {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;
using std::chrono::year_month_day;

TEST(DateStrings, SolarToGregorianStr) {
  EXPECT_EQ(SolarToGregorianStr("1390/01/01"), "2011/03/21");
  EXPECT_EQ(SolarToGregorianStr("1405/09/21"), "2026/12/12");
  // The solar input is padded to four digits, but the Gregorian year comes back unpadded, as
  // "721".
  EXPECT_EQ(SolarToGregorianStr("0100/01/01"), "721/03/21");
  // Numbers that are not a valid solar date pass through unchanged.
  EXPECT_EQ(SolarToGregorianStr("1390/12/30"), "1390/12/30");
  // A month of 13 is out of range, yet it is not a ConvertError. That error is kept for text that
  // is not three numeric parts, as the next test shows.
  EXPECT_EQ(SolarToGregorianStr("1390/13/05"), "1390/13/05");
}

TEST(DateStrings, MissingOrNonNumericPartsRaise) {
  // Each entry lacks a part or has a letter, a blank or a hex-like digit in a part. "13900705" is
  // all digits but has no slashes.
  for (const char* text : {"", "1390", "1390/07", "1390/07/", "139a/07/05", "1390/0x/05", "1390/07/ 5", "13900705"}) {
    EXPECT_THROW(SolarToGregorianStr(text), ConvertError) << text;
  }
}

TEST(DateStrings, DateToSolarStr) {
  EXPECT_EQ(DateToSolarStr(year_month_day{year{2026}, month{12}, day{12}}), "1405/09/21");
  // Across the Gregorian year's end the solar day steps by one as usual, from 10/11 to 10/12.
  EXPECT_EQ(DateToSolarStr(year_month_day{year{2024}, month{12}, day{31}}), "1403/10/11");
  EXPECT_EQ(DateToSolarStr(year_month_day{year{2025}, month{1}, day{1}}), "1403/10/12");
  EXPECT_EQ(DateToSolarStr(year_month_day{year{2011}, month{3}, day{21}}), "1390/01/01");
  EXPECT_EQ(DateToSolarStr(year_month_day{year{721}, month{3}, day{21}}), "0100/01/01");
}

TEST(DateStrings, DateToSolarStrUsesLocalTime) {
  const char* old = std::getenv("TZ");
  // The value is copied because a later setenv may overwrite the string that getenv returned.
  const std::string saved = old ? old : "";
  // 2025-03-20 21:00 UTC is already 1 Farvardin 1404 in Tehran (UTC+3:30).
  const auto moment = std::chrono::sys_days{year_month_day{year{2025}, month{3}, day{20}}} + std::chrono::hours{21};
  setenv("TZ", "Asia/Tehran", 1);
  // tzset makes the C library read TZ again. Without it, the previous zone could still be in
  // force.
  tzset();
  EXPECT_EQ(DateToSolarStr(moment), "1404/01/01");
  setenv("TZ", "UTC", 1);
  tzset();
  // In UTC the same moment is still 20 March, the last day of 1403. That day is 12/30 because 1403
  // is a leap year.
  EXPECT_EQ(DateToSolarStr(moment), "1403/12/30");
  // TZ is put back if it was set before, or removed if it was not, so later tests see the first
  // environment.
  old ? setenv("TZ", saved.c_str(), 1) : unsetenv("TZ");
  tzset();
}

TEST(DateStrings, Stepping) {
  struct Step {
    // All three stepping functions share this signature, so one table can hold every case.
    std::string (*op)(const std::string&, int);
    const char* date;
    int n;
    const char* expected;
  };
  // A month step clamps the day to the new month's length, so 06/31 plus one month gives 07/30. 25
  // months is 2 years and 1 month, so 1390/01/15 becomes 1392/02/15. Esfand 30 of leap year 1403
  // plus 4 years lands in common year 1407, giving 12/29.
  const Step steps[] = {
      {IncSolarDay, "1390/12/29", 1, "1391/01/01"},   {IncSolarDay, "1391/01/01", -1, "1390/12/29"},
      {IncSolarDay, "1391/12/29", 1, "1391/12/30"},   {IncSolarDay, "1403/12/30", 1, "1404/01/01"},
      {IncSolarDay, "1405/09/21", 365, "1406/09/21"}, {IncSolarDay, "1390/06/31", 0, "1390/06/31"},
      {IncSolarMonth, "1390/06/31", 1, "1390/07/30"}, {IncSolarMonth, "1390/01/31", -1, "1389/12/29"},
      {IncSolarMonth, "1391/12/01", 1, "1392/01/01"}, {IncSolarMonth, "1390/11/30", 1, "1390/12/29"},
      {IncSolarMonth, "1391/11/30", 1, "1391/12/30"}, {IncSolarMonth, "1390/01/15", 25, "1392/02/15"},
      {IncSolarMonth, "1390/01/15", -13, "1388/12/15"}, {IncSolarYear, "1391/01/01", 1, "1392/01/01"},
      {IncSolarYear, "1391/12/30", 1, "1392/12/29"},  {IncSolarYear, "1391/12/30", -1, "1390/12/29"},
      {IncSolarYear, "1403/12/30", 4, "1407/12/29"},  {IncSolarYear, "1403/12/30", 5, "1408/12/30"},
  };
  for (const auto& s : steps) EXPECT_EQ(s.op(s.date, s.n), s.expected) << s.date << " by " << s.n;
}

TEST(DateStrings, SteppingRejectsBadDatesAndRange) {
  // Unlike SolarToGregorianStr, stepping throws on an invalid date instead of passing it through.
  EXPECT_THROW(IncSolarDay("1390/12/30", 1), ConvertError);
  // A month written without its leading zero is refused, so stepping needs the fixed two-digit
  // form.
  EXPECT_THROW(IncSolarMonth("1390/1/01", 1), ConvertError);
  EXPECT_THROW(IncSolarYear("abcd/01/01", 1), ConvertError);
  // These cases check both ends of the range, year 0001 and year 9999.
  EXPECT_THROW(IncSolarDay("0001/01/01", -1), ConvertError);
  EXPECT_THROW(IncSolarMonth("0001/01/01", -1), ConvertError);
  EXPECT_THROW(IncSolarYear("9999/01/01", 1), ConvertError);
  // 0001/01/01 itself can still be reached from inside the range.
  EXPECT_EQ(IncSolarMonth("0001/02/01", -1), "0001/01/01");
}

TEST(DateStrings, IsValidSolarDate) {
  EXPECT_TRUE(IsValidSolarDate("1390/07/05"));
  EXPECT_TRUE(IsValidSolarDate("1391/12/30"));
  EXPECT_TRUE(IsValidSolarDate("1403/12/30"));
  EXPECT_FALSE(IsValidSolarDate("1390/12/30"));
  // 1390 and 1404 are common years, so Esfand ends on the 29th.
  EXPECT_FALSE(IsValidSolarDate("1404/12/30"));
  EXPECT_FALSE(IsValidSolarDate("1390/00/05"));
  EXPECT_FALSE(IsValidSolarDate("1390/07/32"));
  EXPECT_FALSE(IsValidSolarDate("0000/01/01"));
  // A blank or a letter in place of a digit is refused before the parts are read.
  EXPECT_FALSE(IsValidSolarDate("139 /07/05"));
  EXPECT_FALSE(IsValidSolarDate("1390/o7/05"));
  EXPECT_FALSE(IsValidSolarDate("1390-07-05"));
  // All digits and slashes, but a part missing or cut by a slash: a conversion error.
  EXPECT_THROW(IsValidSolarDate(""), ConvertError);
  // Unpadded parts throw here, while NormalizeSolarDate accepts them.
  EXPECT_THROW(IsValidSolarDate("1390/7/5"), ConvertError);
  EXPECT_THROW(IsValidSolarDate("1390/07"), ConvertError);
}

TEST(DateStrings, IsValidClock) {
  // Single digits, blanks around the clock and a seconds part are all accepted.
  for (const char* text : {"00:00", "23:59", "07:05", "7:05", " 07:05 ", "12:30:45", "0:0"}) {
    EXPECT_TRUE(IsValidClock(text)) << text;
  }
  for (const char* text : {"", "  ", "24:00", "12:60", "12", "12:", ":30", "12:30:60", "1:2:3:4", "ab:cd", "12-30",
                           "123:00", "12 :30", "-1:00"}) {
    EXPECT_FALSE(IsValidClock(text)) << text;
  }
}

TEST(DateStrings, TypedDatesAndTimesBecomeTheirFixedForm) {
  struct Case {
    const char* text;
    std::optional<std::string> fixed;
  };
  const Case dates[] = {
      {"1403/06/01", "1403/06/01"},
      {"1403/6/1", "1403/06/01"},
      {"1403/06/1", "1403/06/01"},
      {"1403/6/01", "1403/06/01"},
      {" 1403/06/01\t", "1403/06/01"},
      {"403/1/1", "0403/01/01"},
      {"1391/12/30", "1391/12/30"},
      {"1390/12/30", std::nullopt},  // Esfand of a common year has 29 days
      {"1403/13/01", std::nullopt},
      {"1403/06/00", std::nullopt},
      {"0/06/01", std::nullopt},
      {"14030/06/01", std::nullopt},
      {"1403/006/01", std::nullopt},
      {"1403/06/011", std::nullopt},
      {"1403/06/01/", std::nullopt},
      {"1403/06", std::nullopt},
      {"1403//06", std::nullopt},
      {"1403/ 6/01", std::nullopt},
      {"1403-06-01", std::nullopt},
      {"14030601", std::nullopt},
      {"", std::nullopt},
  };
  // IsSolarDate must agree with whether NormalizeSolarDate gives a value.
  for (const Case& c : dates) {
    EXPECT_EQ(NormalizeSolarDate(c.text), c.fixed) << c.text;
    EXPECT_EQ(IsSolarDate(c.text), c.fixed.has_value()) << c.text;
  }
  // Seconds are dropped, not rounded, so 23:59:59 becomes 23:59.
  const Case clocks[] = {
      {"09:05", "09:05"},        {"9:05", "09:05"},       {"09:5", "09:05"},          {"9:5", "09:05"},
      {"0:0", "00:00"},          {"9:05:30", "09:05"},    {"23:59:59", "23:59"},      {" 09:05 ", "09:05"},
      {"24:00", std::nullopt},   {"12:60", std::nullopt}, {"12:30:60", std::nullopt}, {"123:00", std::nullopt},
      {"12:300", std::nullopt},  {"12", std::nullopt},    {"12:", std::nullopt},      {":30", std::nullopt},
      {"1:2:3:4", std::nullopt}, {"9 :05", std::nullopt}, {"09.05", std::nullopt},    {"", std::nullopt},
  };
  for (const Case& c : clocks) {
    EXPECT_EQ(NormalizeClock(c.text), c.fixed) << c.text;
    EXPECT_EQ(IsValidClock(c.text), c.fixed.has_value()) << c.text;
  }
}

TEST(DateStrings, NamesAreTheProgramsTexts) {
  // The tables are indexed from 1, months 1 to 12 and weekdays 1 to 7. Index 0 is not checked
  // here.
  EXPECT_EQ(SolarMonthNames[1], "فروردين");
  EXPECT_EQ(SolarMonthNames[9], "آذر");
  EXPECT_EQ(SolarMonthNames[12], "اسفند");
  EXPECT_EQ(WeekDayNames[1], "يکشنبه");
  EXPECT_EQ(WeekDayNames[7], "شنبه");
}

}  // namespace
}  // namespace zorvat
